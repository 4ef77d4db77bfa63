#pragma once
// The settings panels' row classes: registers the thirteen cell classes (and
// the kit's) under their class names in the layout loader's class registry
// (idempotent). Panels call it before they load a layout naming a cell or
// register cells with a table (reuse identifier = class name).

void ZYRRegisterOsdTopBarCellClasses();

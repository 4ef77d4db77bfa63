/*
 * Provides a view that is hidden from construction on: both constructors go through commonInit,
 * which hides it. The outlet and update methods have empty bodies and timeText returns an empty
 * string, so calling them changes nothing on the screen.
 */
#include "aircraft/ZYRSmartElectricityView.h"

ZYRSmartElectricityView::ZYRSmartElectricityView() { commonInit(); }
ZYRSmartElectricityView::ZYRSmartElectricityView(const ui::Rect& frame) : ZYRView(frame) { commonInit(); }
void ZYRSmartElectricityView::commonInit() { setHidden(true); }
void ZYRSmartElectricityView::registerOutlets(ui::OutletRegistry&) {}
void ZYRSmartElectricityView::viewDidInit() {}
void ZYRSmartElectricityView::updateElectricityWithTotalTime(std::uint32_t, float, float, float, std::int32_t, std::int32_t) {}
void ZYRSmartElectricityView::updateElectricityWithTotalTime(std::uint32_t, float, float, float) {}
void ZYRSmartElectricityView::updatePositionOfFirstWarningMark(std::int32_t, std::int32_t) {}
std::string ZYRSmartElectricityView::timeText(std::uint32_t) { return {}; }

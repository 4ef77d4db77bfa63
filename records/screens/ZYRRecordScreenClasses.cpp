#include "records/screens/ZYRRecordScreenClasses.h"

void ZYRRegisterRecordScreenClasses() {}

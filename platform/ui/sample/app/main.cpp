// The UI sample on its own: zyr-ui-sample [--headless] [--screenshot PATH [--after S]]
#include "ui/sample/SampleScreen.h"

int main(int argc, char** argv) { return ui::sample::runSample(argc, argv); }

#include "editor/ZYRVETemplateLoader.h"

#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"

std::shared_ptr<ZYRVETemplateLoader> ZYRVETemplateLoader::defaultLoader() {
    ZYR_ASSERT_MAIN_THREAD();
    return fnd::singleton<ZYRVETemplateLoader>();
}

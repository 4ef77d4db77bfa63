#include "community/ZYRMailController.h"

#include "fnd/ThreadCheck.h"

// Without a mail account there is no composer to fill in and present.
bool ZYRMailController::sendMailTo(const std::string&, const std::string&, const std::string&) {
    ZYR_ASSERT_MAIN_THREAD();
    return canSendMail();
}

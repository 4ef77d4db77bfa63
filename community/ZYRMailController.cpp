#include "community/ZYRMailController.h"

// Without a mail account there is no composer to fill in and present.
bool ZYRMailController::sendMailTo(const std::string&, const std::string&, const std::string&) { return canSendMail(); }

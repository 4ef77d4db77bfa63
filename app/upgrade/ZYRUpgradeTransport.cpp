/*
 * Stamps the transport rule on a request, reading the loopback setting afresh each time.
 */
#include "app/upgrade/ZYRUpgradeTransport.h"

#include "fnd/UserDefaults.h"
#include "net/Http.h"

void ZYRApplyUpgradeTransport(net::Request& request) {
    request.secureOnly = true;
    request.allowLoopbackHttp = fnd::UserDefaults::standard().boolForKey(kZYRUpgradeLoopbackHTTPKey);
}

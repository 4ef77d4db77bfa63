/*
 * Joins a USB server to the link service interface. Start, close and write calls go down to the
 * server, and the server's reports come back up as service bytes and events. Connects and
 * disconnects also update the status flags on the way.
 */
#include "ZYRMidware/ZYRComm/USB/ZYRUsbService.h"

#include "fnd/Format.h"

std::shared_ptr<ZYRUsbService> ZYRUsbService::create(int port) {
    auto service = std::make_shared<ZYRUsbService>(port);
    // Done after construction because the constructor has no shared pointer to hand out yet; the
    // server holds its delegate weakly, so the two do not keep each other alive.
    service->usbServer_->setDelegate(std::static_pointer_cast<ZYRUSBServerDelegate>(service));
    return service;
}

ZYRUsbService::ZYRUsbService(int port)
    : ZYRBaseService(ZYRServiceTypeUSB), port_(port), usbServer_(std::make_shared<ZYRUSBServer>(port)) {}

bool ZYRUsbService::start() { return usbServer_->startServer(); }

bool ZYRUsbService::close() {
    usbServer_->stopServer();
    return true;
}

bool ZYRUsbService::writeData(const fnd::Data& data) {
    return usbServer_->sendData(data.bytes(), static_cast<int>(data.size()));
}

std::string ZYRUsbService::description() const { return fnd::format("<ZYRUsbService: port %d>", port_); }

void ZYRUsbService::usbServerDidReceiveData(ZYRUSBServer&, const std::uint8_t* data, int length) {
    reportBytes(data, length);
}

void ZYRUsbService::usbServerDidFailedWithError(ZYRUSBServer&, const fnd::Error&) {
    reportServiceEvent(ZYRServiceEventFailed);
}

void ZYRUsbService::usbServerDidClientStatusChanged(ZYRUSBServer&, int status) {
    reportServiceEvent(status == 0 ? ZYRServiceEventConnected : ZYRServiceEventBroken);
}

void ZYRUsbService::reportServiceEvent(unsigned event) {
    // The flags change before the report, so a delegate reading the status during the event finds
    // it updated; a failure leaves them alone.
    if (event == ZYRServiceEventConnected) markConnected();
    else if (event == ZYRServiceEventBroken) markBroken();
    reportEvent(event);
}

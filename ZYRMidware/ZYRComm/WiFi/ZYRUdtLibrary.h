#pragma once
// The UDT library, loaded when the first UDT link needs it: its static
// initialiser sleeps 100 ms, so a process that links it pays that at start-up
// even when it never opens a Wi-Fi link (every test process did).
#include <udt/udt.h>

struct ZYRUdtLibrary {
    decltype(&UDT::startup) startup;
    decltype(&UDT::cleanup) cleanup;
    decltype(&UDT::socket) socket;
    decltype(&UDT::bind) bind;
    decltype(&UDT::listen) listen;
    decltype(&UDT::accept) accept;
    decltype(&UDT::connect) connect;
    decltype(&UDT::close) close;
    decltype(&UDT::getsockname) getsockname;
    decltype(&UDT::setsockopt) setsockopt;
    decltype(&UDT::send) send;
    decltype(&UDT::recv) recv;
    decltype(&UDT::getlasterror_code) getlasterror_code;
    int error;                 // UDT::ERROR
    UDTSOCKET invalidSocket;   // UDT::INVALID_SOCK
    int timeoutCode;           // CUDTException::ETIMEOUT

    // Loads the library once; nullptr (and a console line) when it or one of
    // its symbols is missing.
    static const ZYRUdtLibrary* shared();
};

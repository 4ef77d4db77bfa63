#pragma once
// Vocabulary shared by the packets and the pack manager.

#include <cstdint>

// Second argument of a packet's completion.
enum PackState : unsigned {
    PackStateReplied = 1,    // replied; also: written when no reply was wanted
    PackStateTimeout = 2,    // retries used up (or, with no reply wanted, never written)
    PackStateCancelled = 3,  // cancelled by a newer packet or a filter
};

// A packet's retryType: how it waits for its reply.
enum RetryType : unsigned {
    RetryTypeAsync = 0,   // asynchronous waiting queue (default)
    RetryTypeSync = 1,    // synchronous waiting queue, served strictly in order
    RetryTypeNoWait = 2,  // any other value: written once, not waited for
};

// Which earlier waiting requests a new request of retry type 0 cancels.
enum CancelOption : unsigned {
    CancelOptionNone = 0,
    CancelOptionSameCommand = 1,          // same cmdSet and cmdID
    CancelOptionSameReceiver = 2,         // ... and the same receiver byte
    CancelOptionSameBody = 3,             // ... and the same body length and bytes
};

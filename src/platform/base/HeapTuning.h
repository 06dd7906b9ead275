#pragma once
// The C library's heap maps every large block afresh and hands freed memory at its top straight
// back to the system; a process that reads answers of megabytes again and again then spends a
// large part of its time in page faults (more than in decoding them). Programs call this once at
// start-up, before their threads.

namespace mv {

/// Blocks under 32 MiB come from the heap, and its top is handed back only beyond 128 MiB free:
/// freed memory is reused by the next answer instead of being faulted in again.
void keepFreedMemoryForReuse();

} // namespace mv

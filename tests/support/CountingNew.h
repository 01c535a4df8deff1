#pragma once
// Counts every allocation made through operator new on the calling thread
// between Start and Stop. Linking this into a test binary replaces its
// operator new, for the plug-in libraries it loads too.

namespace lwtest {

void StartCountingAllocations();
// The allocations on this thread since Start.
long StopCountingAllocations();

} // namespace lwtest

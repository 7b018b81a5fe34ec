// One reading of the process's resources (memory, threads, open files), taken between counting
// runs of the soak benchmark to see whether anything accumulates.
#pragma once

struct ProcessSample
{
    long rssKiB = -1; // resident set size; -1 when unknown
    int threads = -1; // threads of the process
    int openFds = -1; // open file descriptors
};

// Reads the figures from the operating system (Linux /proc; -1 elsewhere).
ProcessSample sampleProcess();

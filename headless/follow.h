// zentrix-headless's profile and code/data log: started before the run, written after it.
#pragma once
#include "headless/options.h"

// Merges --cdl-in and starts the log and the profiler as the options ask; false (with a
// message) when the earlier log cannot be read.
bool start_following(const HeadlessOptions& options);
// Writes --profile, --profile-folded and --cdl; false (with a message) when one cannot be
// written.
bool write_following(const HeadlessOptions& options);

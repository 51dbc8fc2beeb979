/*
 * Switches the profiler and the code/data log on before a run and saves their results afterwards,
 * as the options ask.
 */
#include "headless/follow.h"

#include <cstdio>

#include "debugger/code_data_log.h"
#include "debugger/profiler.h"

bool start_following(const HeadlessOptions& o) {
    // --cdl-in alone turns the log on too, though write_following saves it only under a --cdl
    // name.
    if (!o.cdl.empty() || !o.cdl_in.empty()) {
        if (!o.cdl_in.empty() && !merge_code_data_log(o.cdl_in.c_str())) {
            std::fprintf(stderr, "zentrix-headless: \"%s\" is not a code/data log that can be read\n", o.cdl_in.c_str());
            return false;
        }
        set_code_data_log(true);
    }
    if (!o.profile.empty() || !o.profile_folded.empty()) profile_start();
    return true;
}

bool write_following(const HeadlessOptions& o) {
    bool ok = true;
    // A failed writer only clears ok, so the files after it are still tried.
    const auto write = [&ok](const std::string& name, bool (*writer)(const char*)) {
        if (name.empty() || writer(name.c_str())) return;
        std::fprintf(stderr, "zentrix-headless: cannot write \"%s\"\n", name.c_str());
        ok = false;
    };
    if (profiling()) profile_stop();
    write(o.profile, write_profile);
    write(o.profile_folded, write_profile_folded);
    write(o.cdl, save_code_data_log);
    return ok;
}

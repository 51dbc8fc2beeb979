// libFuzzer target: state files of any content, behind either magic or none. ASan reports
// any access outside the regions; the checks below catch a load that leaves the page
// tables or the BRAM bank pointing where no region is.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/machine.h"
#include "core/startup.h"
#include "core/state_file.h"
#include "fuzz_machine.h"
#include "fuzz_support.h"
#include "sound/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_machine();
    static const std::string path = fuzz_path("fuzz.zxs");
    machine_reset();
    if (!fuzz_state_input(data, size, path)) return 0;
    load_state(path.c_str());
    if (!page_tables_sound() || bram_bank > 15 || sound_queue_length() > SOUND_QUEUE_WRITES) std::abort();
    fuzz_end_input();
    return 0;
}

// Command scripts (".cmc") and symbol files (".sym").
#pragma once

bool run_script_file(const char* name);

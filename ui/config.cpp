// Stub until the configuration file is written.
#include "ui/config.h"
void load_config() {}
void save_config() {}

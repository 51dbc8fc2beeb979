// The configuration file "zentrix.ini": key=value lines, read at start-up and
// written at shutdown.
#pragma once

void load_config();
void save_config();

// The dispatch table of cpu_step: each entry runs its handler on the machine's pc and
// cycle counter, with the memory hooks while one is on (and the log's marks and the
// reports of calls while the debugger follows the program).
#include "cpu/cpu.h"
#include "cpu/handlers.h"

#define ZX_TABLE_ENTRY(code, handler) \
    &run_handler<cpu_ops::handler<Access::Hooked, MachineRegs>, cpu_ops::handler<Access::Watched, WatchedRegs>, \
                 cpu_ops::handler<Access::Plain, MachineRegs>>,

const OpcodeHandler opcode_table[256] = {ZX_OPCODE_MAP(ZX_TABLE_ENTRY)};

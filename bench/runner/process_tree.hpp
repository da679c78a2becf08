// A process and its descendants as /proc shows them: memory (PSS from
// smaps_rollup) and an end to all of them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

struct ProcessMemory {
    pid_t pid = 0;
    std::string name;  // comm
    long pss_kib = 0;
};

// `root` first, then every descendant.
std::vector<pid_t> process_tree(pid_t root);
// PSS of `root` and every descendant; processes that vanish meanwhile are skipped.
std::vector<ProcessMemory> tree_memory(pid_t root);
// SIGKILLs `root` and its descendants and waits (up to 5 s) until they are gone.
void kill_tree(pid_t root);

}  // namespace bench

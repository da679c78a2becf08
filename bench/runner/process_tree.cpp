/*
 * Finds a process's descendants by scanning /proc once for parent links, then measures or kills
 * them. Both tree_memory and kill_tree work on the list from process_tree, a snapshot that does
 * not include processes started after the scan.
 */
#include "process_tree.hpp"

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace bench {
namespace {

// The parent of `pid` from /proc/<pid>/stat (the field after the
// parenthesised name, which may itself hold spaces), or -1.
pid_t parent_of(pid_t pid, char* state = nullptr) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last parenthesis ends the name, even in "12 (a) b) S 1". A vanished process gives empty
    // text and so -1.
    auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 1));
    char st = 0;
    pid_t ppid = -1;
    rest >> st >> ppid;
    if (state != nullptr) *state = st;
    return ppid;
}

std::string read_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A zombie counts as gone: it has ended and only waits for its parent to reap it.
bool alive(pid_t pid) {
    char state = 0;
    if (parent_of(pid, &state) < 0) return false;
    return state != 'Z' && state != 'X';
}

}  // namespace

std::vector<pid_t> process_tree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t pid = std::stoi(name);
        pid_t ppid = parent_of(pid);
        if (ppid > 0) children.emplace(ppid, pid);
    }
    std::vector<pid_t> tree{root};
    // Indexed on purpose: push_back may reallocate the vector, which would break iterators.
    // Appended children are visited in turn.
    for (size_t i = 0; i < tree.size(); ++i) {
        auto [first, last] = children.equal_range(tree[i]);
        for (auto it = first; it != last; ++it) tree.push_back(it->second);
    }
    return tree;
}

std::vector<ProcessMemory> tree_memory(pid_t root) {
    std::vector<ProcessMemory> out;
    for (pid_t pid : process_tree(root)) {
        const std::string dir = "/proc/" + std::to_string(pid);
        // "Pss:   123456 kB" among the summed lines.
        std::ifstream rollup(dir + "/smaps_rollup");
        // Stays -1 when the file cannot be read or has no "Pss:" line; the colon keeps out lines
        // such as "Pss_Anon:".
        long value = -1;
        for (std::string line; std::getline(rollup, line);)
            if (line.starts_with("Pss:")) value = std::stol(line.substr(4));
        if (value < 0) continue;
        out.push_back(ProcessMemory{pid, read_line(dir + "/comm"), value});
    }
    return out;
}

void kill_tree(pid_t root) {
    // Listed before the first signal, because children of a dead process get a new parent and
    // could no longer be found.
    auto tree = process_tree(root);
    for (pid_t pid : tree) ::kill(pid, SIGKILL);
    // One deadline shared by the whole tree, not five seconds for each process.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (pid_t pid : tree) {
        if (pid == root) continue;  // its parent, the runner, reaps it
        while (alive(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace bench

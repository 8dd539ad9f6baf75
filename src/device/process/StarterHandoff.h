#pragma once

namespace cwx::device {

// A program of ours started from a host shell or a test: the starter waits while the
// program plays its role, as on the phone's own start. When the role is done the program
// either ends (the starter ends with its exit code) or stays resident, as the watcher does;
// then it leaves the starter's session and output, and the starter ends at once with 0, so
// a shell gets its prompt back while the watcher lives on.
class StarterHandoff {
public:
    // Forks: returns in the program's process only; the starter waits there and exits. When
    // the fork fails the program simply runs in the starter's process.
    [[nodiscard]] static StarterHandoff begin();
    // No fork: for a start that will not stay resident, which ends in the starter's process.
    [[nodiscard]] static StarterHandoff skip() {
        StarterHandoff none(-1);
        none.skipped_ = true;
        return none;
    }
    StarterHandoff(StarterHandoff&& other) noexcept : fd_(other.fd_), skipped_(other.skipped_) { other.fd_ = -1; }
    StarterHandoff(const StarterHandoff&) = delete;
    StarterHandoff& operator=(const StarterHandoff&) = delete;
    ~StarterHandoff();

    // Leaves the starter: a new session, standard streams on /dev/null, the starter told.
    void goResident();
    // Made with skip(): the starter waits for this very process.
    [[nodiscard]] bool skipped() const { return skipped_; }

private:
    explicit StarterHandoff(int fd) : fd_(fd) {}
    int fd_ = -1;  // write end of the pipe the starter waits on; -1 when there is none
    bool skipped_ = false;
};

}  // namespace cwx::device

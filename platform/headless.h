// The headless front-end: keys from a key script, screens saved on request.
// Optionally it shows the screens through another front-end (a window or a
// terminal) while the script drives the program.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/frontend.h"
#include "platform/keyscript.h"

namespace platform::core {

class headless_frontend : public frontend {
public:
    headless_frontend(std::vector<script_item> items, std::unique_ptr<frontend> display);

    void present() override;
    // With wait true: carry out the @shot and @text at the head of the
    // script, then deliver the next key (a pending @poll key at once). When
    // the script is used up the program ends with "key script ended".
    void pump(bool wait) override;
    void tone(unsigned freq_hz) override;
    void suspend() override;
    void resume() override;
    void shutdown() override;

    // One test for a waiting key with the queue empty: counts down a @poll
    // at the head of the script and queues its key when the count is used up.
    // Mostly there is no @poll at the head: that is told here, in the header.
    void key_tested() override {
        if (counts_key_tests()) count_poll();
    }
    bool counts_key_tests() const override { return next_ < items_.size() && items_[next_].kind == script_item::poll; }

private:
    void save(const script_item& item);
    void count_poll();

    std::vector<script_item> items_;
    std::size_t next_ = 0;
    long countdown_ = -1;  // tests left for the @poll at next_, -1 before the first
    std::unique_ptr<frontend> display_;
};

// Parse a script and build the front-end; a faulty script ends the program
// with its message and exit status 2.
std::unique_ptr<frontend> make_scripted_frontend(const std::string& script, const std::string& origin,
                                                 std::unique_ptr<frontend> display);

}  // namespace platform::core

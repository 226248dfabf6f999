// The headless front-end and key-script delivery.
#include "platform/headless.h"

#include <cstdio>
#include <cstdlib>

#include "platform/keyboard.h"
#include "platform/system.h"

namespace platform {

namespace core {

headless_frontend::headless_frontend(std::vector<script_item> items, std::unique_ptr<frontend> display)
    : items_(std::move(items)), display_(std::move(display)) {}

void headless_frontend::present() {
    if (display_) display_->present();
}

void headless_frontend::pump(bool wait) {
    // A display keeps its window responsive; keys typed there join the
    // script's keys.
    if (display_) display_->pump(false);
    if (!wait) return;
    while (next_ < items_.size()) {
        const script_item& item = items_[next_];
        if (item.kind == script_item::shot || item.kind == script_item::text) {
            save(item);
            ++next_;
            continue;
        }
        // A key, or a @poll key whose count the program did not wait for.
        push_key(item.code);
        ++next_;
        countdown_ = -1;
        return;
    }
    end_display();
    std::fprintf(stderr, "key script ended\n");
    std::exit(exit_key_script_ended);
}

void headless_frontend::count_poll() {
    if (countdown_ < 0) countdown_ = items_[next_].polls;
    if (countdown_ > 0) {
        --countdown_;
        return;
    }
    push_key(items_[next_].code);
    ++next_;
    countdown_ = -1;
}

void headless_frontend::save(const script_item& item) {
    bool ok;
    if (item.kind == script_item::shot) {
        ok = save_png(item.file);
    } else {
        std::FILE* f = std::fopen(item.file.c_str(), "wb");
        ok = f != nullptr;
        if (f) {
            const std::string text = text_screen_utf8();
            ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
            ok = std::fclose(f) == 0 && ok;
        }
    }
    if (!ok) std::fprintf(stderr, "key script, line %d: cannot write %s\n", item.line, item.file.c_str());
}

void headless_frontend::tone(unsigned freq_hz) {
    if (display_) display_->tone(freq_hz);
}

void headless_frontend::suspend() {
    if (display_) display_->suspend();
}

void headless_frontend::resume() {
    if (display_) display_->resume();
}

void headless_frontend::shutdown() {
    if (display_) display_->shutdown();
    display_.reset();
}

std::unique_ptr<frontend> make_scripted_frontend(const std::string& script, const std::string& origin,
                                                 std::unique_ptr<frontend> display) {
    std::vector<script_item> items;
    std::string error;
    if (!parse_key_script(script, origin, items, error)) {
        if (display) display->shutdown();
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    return std::make_unique<headless_frontend>(std::move(items), std::move(display));
}

}  // namespace core

std::unique_ptr<frontend> make_headless_frontend(const std::string& key_script) {
    return core::make_scripted_frontend(key_script, "text", nullptr);
}

}  // namespace platform

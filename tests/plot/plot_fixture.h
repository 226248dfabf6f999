// Test fixture: the graphics screen started, the library state at its
// initial values, a temporary working directory, the HP-GL stream captured in
// a temporary file, and the CGM metafile read back element by element.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cgm_walker.h"
#include "platform/graphics.h"
#include "plot/cgm.h"
#include "plot/device.h"
#include "tests/support/temp_folder.h"

namespace plot_test {

inline void reset_plot_state() {
    using namespace plot;
    device.plottingon = 0;
    device.plotterfile = nullptr;
    device.hpgl2 = 1;
    world.xscale = 1, world.xoffset = 0, world.yscale = 1, world.yoffset = 0;
    device.xmode = device.ymode = 'N';
    colours.gbackground = 15;
    colours.glinecolor = colours.gtextcolor = colours.gaxiscolor = 0;
    colours.markercolor = 1;
    colours.markernum = 0;
    colours.markerempty = 1;
    colours.gtransparent = 1;
    colours.gfill = 0;
    colours.gfillcolor = 1;
    colours.plottercoloron = 1;
    frame.ulx = 0.12f, frame.uly = 0.98f, frame.lrx = 0.97f, frame.lry = 0.12f;
    frame.lr = 'L';
    frame.tb = 'B';
    frame.axeson = 1;
    text_style.plotcharsize = 1;
    text_style.plotchardirection = 0;
    text_style.plotcharvcenter = text_style.plotcharhcenter = 0;
    metafile.cgmcoloron = 0;
    reset_pen_cache();
}

class PlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_plot_state();
        int driver = platform::DETECT, mode = 0;
        platform::initgraph(driver, mode, "");
        ASSERT_EQ(platform::graphresult(), platform::grOk);
        plot::world.maxx = static_cast<float>(platform::getmaxx());
        plot::world.maxy = static_cast<float>(platform::getmaxy());
        plot::device.graphon = 1;
    }

    void TearDown() override {
        if (plot::metafile.cgmfileptr) plot::cgmclose();
        stop_hpgl();
        platform::closegraph();
        plot::device.graphon = 0;
    }

    void start_hpgl() {
        stream_ = std::tmpfile();
        ASSERT_NE(stream_, nullptr);
        plot::device.plotterfile = stream_;
        plot::device.plottingon = 1;
        read_pos_ = 0;
    }
    void stop_hpgl() {
        if (stream_) std::fclose(stream_);
        stream_ = nullptr;
        plot::device.plotterfile = nullptr;
        plot::device.plottingon = 0;
    }
    // What was written to the HP-GL stream since the last call.
    std::string hpgl() {
        std::fflush(stream_);
        std::fseek(stream_, 0, SEEK_END);
        long end = std::ftell(stream_);
        std::string text(static_cast<std::size_t>(end - read_pos_), '\0');
        std::fseek(stream_, read_pos_, SEEK_SET);
        std::size_t got = std::fread(text.data(), 1, text.size(), stream_);
        text.resize(got);
        read_pos_ = end;
        return text;
    }

    void start_cgm(const std::string& name = "test.cgm") {
        cgm_name_ = name;
        ASSERT_TRUE(plot::cgmopen(name, plot::colours.gbackground));
    }
    // Closes the metafile, walks it and checks it strictly.
    std::vector<cgm_element> finish_cgm() {
        plot::cgmclose();
        std::string error;
        auto elements = cgm_walk(read_file(cgm_name_), error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(cgm_check(elements), "");
        return elements;
    }
    // The elements after the fixed preamble (29 elements) and before END
    // PICTURE and END METAFILE.
    static std::vector<cgm_element> body(const std::vector<cgm_element>& all) {
        if (all.size() < 31) return {};
        return {all.begin() + 29, all.end() - 2};
    }

    test_support::inside_temp_folder work_{"plot_test"};
    std::FILE* stream_ = nullptr;
    long read_pos_ = 0;
    std::string cgm_name_;
};

}  // namespace plot_test

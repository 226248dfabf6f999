// The engine's records of three shipped examples with each method, and of
// tonic.cc with every current on, compared
// bit for bit with records the program wrote (tests/current_clamp/records,
// made by tests/current_clamp/make_records.sh). Any changed constant or
// formula of the engine or of model/ that these cells use changes them.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "current_clamp/engine.h"
#include "current_clamp/engine_core.h"
#include "current_clamp/parameters.h"
#include "current_clamp/result_file.h"
#include "model/gate_table.h"
#include "platform/file_io.h"

namespace cc = current_clamp;

namespace {

// The make_records.sh rule: every k-th record, at most 300.
std::vector<cc::record> every_kth(const std::vector<cc::record>& all) {
    constexpr std::size_t keep = 300;
    const std::size_t step = (all.size() + keep - 1) / keep;
    std::vector<cc::record> kept;
    for (std::size_t i = 0; i < all.size(); i += step) kept.push_back(all[i]);
    return kept;
}

struct memory_sink {
    std::vector<cc::record> records;
    bool store(const cc::record& r, float, double) {
        records.push_back(r);
        return true;
    }
    int poll() { return 0; }
};

// The shipped cell data/NAME.cc.
bool load_cell(const std::string& name, cc::param_vector& a) {
    const platform::file_contents file = platform::read_file(std::string(MIRVAN_DATA_DIR) + "/" + name + ".cc");
    if (!file.ok()) return false;
    std::string comment;
    cc::apply_cc_file(cc::parse_cc_file(file.text), a, comment);
    return true;
}

// Entries 5 to 16, as make_records.sh sets them.
void every_current_on(cc::param_vector& a) {
    const float g[] = {6, 0.05f, 2, 0.5f, 0.1f, 0.05f, 0.05f, 0.5f, 0.5f, 0.05f, 0.2f, 0.2f};
    for (int i = 0; i < 12; ++i) a[cc::param_index::g_Na + i] = g[i];
}

}  // namespace

// The engine as the program runs it (integrate_fastest: where the inline copy
// of the library's FMA exponential is in use, a build compiled for it) and
// as compiled for any processor store the same records, every one of them,
// for every shipped cell with each method, with every current on, and with
// every current on and the linear IT driving force.
TEST(CheckedInRecords, BothBuildsOfTheEngineStoreTheSameRecords) {
    model::gate_table table{};
    model::read_vmodels(table, std::string(MIRVAN_DATA_DIR) + "/vmodels.val");
    for (const std::string set : {"tonic", "adapt", "rebound", "sag", "tm", "all-currents", "all-currents-linear-IT"}) {
        for (int method : {1, 2, 3}) {
            SCOPED_TRACE(set + " method " + std::to_string(method));
            cc::param_vector a{};
            ASSERT_TRUE(load_cell(set.starts_with("all-currents") ? "tonic" : set, a));
            a[cc::param_index::method] = float(method);
            if (set.starts_with("all-currents")) every_current_on(a);
            if (set == "all-currents-linear-IT") a[cc::param_index::calcium_removal] = -0.2f;
            memory_sink fastest, compiled;
            ASSERT_EQ(cc::integrate_fastest(a, table, fastest).end, cc::run_end::finished);
            ASSERT_EQ(cc::integrate(a, table, compiled).end, cc::run_end::finished);
            ASSERT_EQ(fastest.records.size(), compiled.records.size());
            for (std::size_t n = 0; n < fastest.records.size(); ++n)
                for (int f = 0; f < cc::record_fields; ++f)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(fastest.records[n][f]),
                              std::bit_cast<std::uint32_t>(compiled.records[n][f]))
                        << "record " << n << " field " << f;
        }
    }
}

TEST(CheckedInRecords, EachExampleWithEachMethodRepeatsBitForBit) {
    model::gate_table table{};
    model::read_vmodels(table, std::string(MIRVAN_DATA_DIR) + "/vmodels.val");
    for (const std::string set : {"tonic", "adapt", "rebound", "all-currents"}) {
        const std::string base = set == "all-currents" ? "tonic" : set;
        for (int method : {1, 2, 3}) {
            const std::string name = set + "-method" + std::to_string(method);
            SCOPED_TRACE(name + " (if the change is meant: tests/current_clamp/make_records.sh BUILD_DIR)");
            cc::param_vector a{};
            ASSERT_TRUE(load_cell(base, a));
            a[cc::param_index::method] = float(method);
            if (set == "all-currents") every_current_on(a);
            std::string error;
            // As the program runs the engine (in its build for the library's
            // FMA exponential where that is in use).
            memory_sink sink;
            ASSERT_EQ(cc::integrate_fastest(a, table, sink).end, cc::run_end::finished);
            const std::vector<cc::record> got = every_kth(sink.records);

            std::vector<cc::record> want;
            ASSERT_TRUE(cc::read_records(std::string(MIRVAN_RECORDS_DIR) + "/" + name + ".arr", want, error)) << error;
            ASSERT_EQ(got.size(), want.size()) << "records kept";
            for (std::size_t n = 0; n < got.size(); ++n)
                for (int f = 0; f < cc::record_fields; ++f)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(got[n][f]), std::bit_cast<std::uint32_t>(want[n][f]))
                        << "kept record " << n << " field " << f << ": " << got[n][f] << " vs " << want[n][f];
        }
    }
}

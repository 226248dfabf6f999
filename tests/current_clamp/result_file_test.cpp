#include "current_clamp/result_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace cc = current_clamp;

TEST(ResultFile, RecordIsNineteenLittleEndianFloats) {
    cc::record r{};
    r[0] = 1.0f;   // 0x3F800000
    r[1] = -2.0f;  // 0xC0000000
    r[18] = 0.5f;  // 0x3F000000
    unsigned char bytes[cc::record_bytes];
    cc::encode_record(r, bytes);
    const unsigned char expect0[] = {0x00, 0x00, 0x80, 0x3F};
    const unsigned char expect1[] = {0x00, 0x00, 0x00, 0xC0};
    const unsigned char expect18[] = {0x00, 0x00, 0x00, 0x3F};
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(bytes[b], expect0[b]);
        EXPECT_EQ(bytes[4 + b], expect1[b]);
        EXPECT_EQ(bytes[72 + b], expect18[b]);
    }
    EXPECT_EQ(cc::decode_record(bytes), r);
}

TEST(ResultFile, WrittenRecordsReadBackAndSeriesPickTheirField) {
    std::string path = testing::TempDir() + "/mirvan_records.arr";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::vector<cc::record> written;
    for (int n = 0; n < 5; ++n) {
        cc::record r;
        for (int i = 0; i < cc::record_fields; ++i) r[i] = float(n * 100 + i) + 0.125f;
        written.push_back(r);
        ASSERT_TRUE(cc::write_record(f, r));
    }
    std::fclose(f);

    std::vector<cc::record> back;
    std::string error;
    ASSERT_TRUE(cc::read_records(path, back, error)) << error;
    EXPECT_EQ(back, written);

    f = std::fopen(path.c_str(), "rb");
    std::vector<float> t, v;
    for (int c : {1, 18}) {
        SCOPED_TRACE(c);
        cc::read_series(f, c, t, v);
        ASSERT_EQ(v.size(), 5u);
        for (int n = 0; n < 5; ++n) {
            EXPECT_EQ(t[n], written[n][0]);
            EXPECT_EQ(v[n], written[n][c]);
        }
    }
    std::fclose(f);
}

TEST(ResultFile, SizeNotAMultipleOf76IsRefused) {
    std::string path = testing::TempDir() + "/mirvan_bad.arr";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::vector<unsigned char> bytes(76 + 3, 0);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::vector<cc::record> back;
    std::string error;
    EXPECT_FALSE(cc::read_records(path, back, error));
    EXPECT_NE(error.find("79"), std::string::npos) << error;
    EXPECT_NE(error.find("76"), std::string::npos) << error;
    EXPECT_FALSE(cc::read_records(testing::TempDir() + "/does_not_exist.arr", back, error));
    // Read block by block, neither file is visited at all.
    for (const std::string& p : {path, testing::TempDir() + "/does_not_exist.arr"}) {
        error.clear();
        bool visited = false;
        EXPECT_FALSE(cc::read_records(
            p, [&](const cc::record*, std::size_t) { visited = true; }, error));
        EXPECT_FALSE(visited) << p;
        EXPECT_NE(error.find(p), std::string::npos) << error;
    }
}

TEST(ResultFile, BlocksAreBoundedAndHoldEveryWholeRecordInOrder) {
    const std::string path = testing::TempDir() + "/mirvan_blocks.arr";
    struct row {
        std::size_t records;
        std::size_t tail_bytes;  // a record cut short at the end
    } cases[] = {{0, 0}, {1, 0}, {cc::record_block, 0}, {2 * cc::record_block + 517, 0}, {1500, 30}, {0, 75}};
    for (const row& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + " records, " + std::to_string(c.tail_bytes) + " bytes more");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (std::size_t n = 0; n < c.records; ++n) {
            cc::record r{};
            r[0] = float(n);
            r[7] = -float(n);
            ASSERT_TRUE(cc::write_record(f, r));
        }
        for (std::size_t b = 0; b < c.tail_bytes; ++b) std::fputc(0x41, f);
        std::fclose(f);
        f = std::fopen(path.c_str(), "rb");
        for (int pass = 0; pass < 2; ++pass) {  // read from the start each time
            std::size_t seen = 0, blocks = 0;
            ASSERT_TRUE(cc::read_record_blocks(f, [&](const cc::record* r, std::size_t n) {
                ++blocks;
                ASSERT_GE(n, 1u);
                ASSERT_LE(n, cc::record_block);
                for (std::size_t i = 0; i < n; ++i, ++seen) {
                    ASSERT_EQ(r[i][0], float(seen));
                    ASSERT_EQ(r[i][7], -float(seen));
                }
            }));
            EXPECT_EQ(seen, c.records);
            EXPECT_EQ(blocks, (c.records + cc::record_block - 1) / cc::record_block);
        }
        std::fclose(f);
        EXPECT_EQ(cc::read_whole_records(path).size(), c.records);
        // The checked reader takes the same blocks, and only whole files.
        std::size_t seen = 0;
        std::string error;
        const bool whole = cc::read_records(
            path,
            [&](const cc::record* r, std::size_t n) {
                ASSERT_LE(n, cc::record_block);
                for (std::size_t i = 0; i < n; ++i, ++seen) ASSERT_EQ(r[i][7], -float(seen));
            },
            error);
        EXPECT_EQ(whole, c.tail_bytes == 0) << error;
        EXPECT_EQ(seen, whole ? c.records : 0);
    }
}

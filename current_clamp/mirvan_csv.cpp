// mirvan-csv [FILE]: the records of a result array file ("ccresult.arr" by
// default) as CSV on standard output, one row per record, with a header row
// naming each field and its unit.
#include <cstdio>
#include <string>
#include <vector>

#include "current_clamp/result_file.h"

int main(int argc, char** argv) {
    using namespace current_clamp;
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))) {
        std::fprintf(argc > 2 ? stderr : stdout,
                     "usage: mirvan-csv [FILE]\n"
                     "Writes the result array file FILE (default %s) as CSV to standard output.\n",
                     result_file_name);
        return argc > 2 ? 2 : 0;
    }
    std::string path = argc == 2 ? argv[1] : result_file_name;
    std::vector<record> records;
    std::string error;
    if (!read_records(path, records, error)) {
        std::fprintf(stderr, "mirvan-csv: %s\n", error.c_str());
        return 1;
    }
    for (int i = 0; i < record_fields; ++i)
        std::printf("%s%s (%s)", i ? "," : "", field_descriptions[i].name, field_descriptions[i].unit);
    std::printf("\n");
    for (const record& r : records) {
        for (int i = 0; i < record_fields; ++i) std::printf("%s%.9g", i ? "," : "", double(r[i]));
        std::printf("\n");
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "mirvan-csv: error writing standard output\n");
        return 1;
    }
    return 0;
}

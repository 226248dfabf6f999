// mirvan: the current-clamp simulator.
#include "current_clamp/batch.h"
#include "current_clamp/run_control.h"
#include "platform/system.h"
#include "research/batch_request.h"

int main(int argc, char** argv) {
    platform::start(argc, argv, "mirvan", current_clamp::program_version, research::program_options(argc, argv));
    return current_clamp::mirvan_entry(argc, argv);
}

#include "platform/system.h"
#include "research/batch_request.h"
#include "voltage_clamp/batch.h"
#include "voltage_clamp/run_control.h"

int main(int argc, char** argv) {
    platform::start(argc, argv, "zeltro", voltage_clamp::zeltro_version, research::program_options(argc, argv));
    return voltage_clamp::zeltro_entry(argc, argv);
}

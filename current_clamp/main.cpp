// mirvan: the current-clamp simulator.
#include "current_clamp/run_control.h"
#include "platform/system.h"

int main(int argc, char** argv) {
    platform::start(argc, argv, "mirvan", current_clamp::program_version);
    current_clamp::run_mirvan(argc, argv);
}

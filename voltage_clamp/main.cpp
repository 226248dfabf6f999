#include "platform/system.h"
#include "voltage_clamp/run_control.h"

int main(int argc, char** argv) {
    platform::start(argc, argv, "zeltro", voltage_clamp::zeltro_version);
    return voltage_clamp::zeltro_main(argc, argv);
}

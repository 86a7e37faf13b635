#include <string>
#include <vector>

#include "recorder/Recorder.hpp"

int main(int argc, char** argv) {
    return corvane::Recorder::main(std::vector<std::string>(argv, argv + argc));
}

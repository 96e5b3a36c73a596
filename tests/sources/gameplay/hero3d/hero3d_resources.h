// The hero's resource files as hero3d::init reads them from the data storage: plain textures, the
// two-joint test mesh and its clip (for idle, walk and shoot) with the joints renamed as given, and
// the squares of the gun and the muzzle flash.
#pragma once

#include "tests/native/graphics/3d/model_texts.h"
#include "tests/native/graphics/image_files.h"

#include <string>

namespace test {

inline std::string replacedText(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The joints the module hangs the guns and flashes on.
inline constexpr const char* kHeroJoints[] = {"\"Circle001\"", "\"Circle003\""};

// `write(name, bytes)` stores a file in the data storage; without the gun the resources are short.
template <class Write>
void writeHeroResources(Write write, const std::string& joint0, const std::string& joint1,
                        bool withGun = true) {
    const Bytes png = makeRgbaPng(2, 2, Bytes(16, 0xFF));
    for (const char* name : {"reflect", "sky", "robert_def", "robert_nm", "roboFire3"})
        write(std::string("textures/3d/") + name + ".png", std::string(png.begin(), png.end()));
    const auto joints = [&](const std::string& text) {
        return replacedText(replacedText(text, "\"root\"", joint0), "\"arm\"", joint1);
    };
    write("models/robert.md5mesh", joints(kTwoJointMesh));
    for (const char* name : {"idle", "walk", "shoot"})
        write(std::string("animations/") + name + ".md5anim", joints(kArmClip));
    if (withGun) write("models/robert_gun.obj", kSquareObj);
    write("models/fireSplash.obj", kSquareObj);
}

} // namespace test

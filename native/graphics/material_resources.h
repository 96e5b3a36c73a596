// The resource loader's operations for atlases (load and unload an atlas) and materials (a
// material made from its image file, released on unload). Names from scripts and content are
// checked as file names of the storage before anything is loaded.
#pragma once

namespace material_resources {

void registerHandlers(); // the rtAtlas and rtMaterial operations of the resource loader

} // namespace material_resources

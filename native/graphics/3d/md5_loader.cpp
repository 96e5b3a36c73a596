/*
 * Reads MD5 text in one forward pass and builds either a skinned mesh with its joints or an
 * animation clip. Each parser tests line after line against patterns, and a matched block header
 * hands the same line cursor to a loop that consumes the block. Counts size the lists, so they
 * must come before the entries that fill them. Joint poses go from parent-relative to model space
 * as they are read, which needs each parent at a lower index than its child. Mesh blocks are
 * gathered first, then flattened, mended and packed into one vertex and index list.
 */
#include "native/graphics/3d/md5_loader.h"

#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/graphics/3d/anim/anim.h"
#include "native/graphics/3d/tangent_space.h"
#include "native/graphics/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace md5_loader {
namespace {

constexpr float kMinBias = 0.001f;

struct MD5Vert {
    float u = 0, v = 0;
    int weightStart = 0, weightCount = 0;
};
struct MD5Tri {
    int index[3] = {-1, -1, -1}; // a triangle never read refers to no vertex
};
struct MD5Weight {
    int joint = 0;
    float bias = 0;
    glm::vec3 pos{0.0f};
};
struct MD5MeshData {
    std::vector<MD5Vert> verts;
    std::vector<MD5Tri> tris;
    std::vector<MD5Weight> weights;
};
struct MD5HierarchyEntry {
    int parent = -1;
    int flags = 0;
    int startIndex = 0;
};
struct SkinInfo {
    float joints[4] = {};
    float weights[4] = {};
};
struct SkinnedVertex { // gVertexP3T2N3I4W4
    float pos[3], uv[2], normal[3], joints[4], weights[4];
};
// buildMesh writes these structs straight into a float array, so there must be no padding: 3 + 2 +
// 3 + 4 + 4 = 16 floats of 4 bytes.
static_assert(sizeof(SkinnedVertex) == 64);

// The text of one file, line by line.
class Lines {
public:
    Lines(const char* data, uint32_t size) : mData(data), mSize(size) {}
    bool next() {
        if (mPos >= mSize) return false;
        mPos = getLine(mData, mSize, mPos, line, kLineSize);
        return true;
    }
    // A count the file declares; one above the file's length cannot be met and is refused.
    bool count(const char* pattern, int& out) const {
        int value = 0;
        if (std::sscanf(line, pattern, &value) != 1) return false;
        // A negative count becomes huge as unsigned and is stored as 0 too. The line still counts
        // as matched, so the caller's else-if chain stops here.
        out = uint32_t(value) <= mSize ? value : 0;
        return true;
    }
    bool starts(const char* header, size_t length) const { return std::strncmp(line, header, length) == 0; }

    char line[kLineSize];

private:
    const char* mData;
    uint32_t mSize;
    uint32_t mPos = 0;
};

// The return value says whether this is a version line at all; ok is written only if it is.
bool readVersion(const Lines& lines, bool& ok) {
    int version = 0;
    if (std::sscanf(lines.line, " MD5Version %d", &version) != 1) return false;
    ok = version == 10;
    return true;
}

// The file stores x, y and z of a unit quaternion, and w follows from the length being 1: (0.6, 0,
// 0) leaves t = 0.64 and gives w = -0.8. Rounding can push t below 0, where the square root would
// be NaN, so w becomes 0. The glm constructor takes w first.
glm::quat withW(float x, float y, float z) { // computeW: w <= 0
    const float t = 1.0f - x * x - y * y - z * z;
    return glm::quat(t < 0.0f ? 0.0f : -std::sqrt(t), x, y, z);
}

glm::quat normalized(const glm::quat& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero quaternion comes back unchanged, which avoids a division by zero.
    return length > 0.0f ? q / length : q;
}

glm::vec3 rotatePoint(const glm::quat& q, const glm::vec3& v) {
    const glm::quat r = q * glm::quat(0.0f, v.x, v.y, v.z) * normalized(glm::conjugate(q));
    return glm::vec3(r.x, r.y, r.z);
}

// Composes a pose read relative to its parent into model space.
JointPose compose(const JointPose& parent, const glm::vec3& position, const glm::quat& orientation) {
    // The parent stands on the left in both products. With an unrotated parent at (1, 0, 0), a
    // child offset of (0, 2, 0) lands at (1, 2, 0).
    return {parent.position + rotatePoint(parent.orientation, position),
            normalized(parent.orientation * orientation)};
}

void readJoints(Lines& lines, int numJoints, Joint* joints, unsigned maxJoints) {
    // The index counts lines, malformed ones included, so later parent indices still refer to the
    // right joints. Lines past maxJoints are consumed without being stored.
    for (int i = 0; i < numJoints && lines.next(); ++i) {
        char name[64];
        int parent = 0;
        glm::vec3 p;
        float x, y, z;
        if (std::sscanf(lines.line, "%63s %d ( %f %f %f ) ( %f %f %f )", name, &parent, &p.x, &p.y, &p.z, &x,
                        &y, &z) != 8)
            continue;
        // With parent < i and i < maxJoints, joints[parent] lies inside the caller's array and its
        // line has already been passed.
        if (unsigned(i) >= maxJoints || parent >= i || parent >= int(kMaxJoints)) continue;
        Joint& joint = joints[i];
        joint.parent = parent < 0 ? -1 : parent;
        joint.name.assignTruncated(name);
        const glm::quat q = withW(x, y, z);
        joint.pose = parent < 0 ? JointPose{p, normalized(q)} : compose(joints[parent].pose, p, q);
    }
}

template <class T> bool inRange(int index, const std::vector<T>& list) {
    return index >= 0 && size_t(index) < list.size();
}

void readMesh(Lines& lines, MD5MeshData* mesh, int numJoints) {
    while (lines.next()) {
        const char* line = lines.line;
        if (line[0] == '}') return;
        // Without a mesh to fill, the loop still runs to the closing brace, so the block's lines
        // don't reach the caller's patterns.
        if (!mesh || std::strstr(line, "shader ")) continue;
        int n = 0, a = 0, b = 0, c = 0, d = 0;
        float u = 0, v = 0;
        glm::vec3 p;
        if (lines.count(" numverts %d", n))
            mesh->verts.assign(size_t(std::max(n, 0)), MD5Vert{});
        else if (lines.count(" numtris %d", n))
            mesh->tris.assign(size_t(std::max(n, 0)), MD5Tri{});
        else if (lines.count(" numweights %d", n))
            mesh->weights.assign(size_t(std::max(n, 0)), MD5Weight{});
        else if (std::sscanf(line, " vert %d ( %f %f ) %d %d", &n, &u, &v, &a, &b) == 5) {
            if (inRange(n, mesh->verts)) mesh->verts[size_t(n)] = {u, v, a, b};
        } else if (std::sscanf(line, " tri %d %d %d %d", &n, &a, &b, &c) == 4) {
            const int nv = int(mesh->verts.size());
            if (inRange(n, mesh->tris) && a >= 0 && b >= 0 && c >= 0 && a < nv && b < nv && c < nv)
                mesh->tris[size_t(n)] = {{a, b, c}};
        } else if (std::sscanf(line, " weight %d %d %f ( %f %f %f )", &n, &d, &u, &p.x, &p.y, &p.z) == 6) {
            // The joint is checked against the declared count here; buildMesh narrows it further
            // to the joints that are kept.
            if (inRange(n, mesh->weights) && d >= 0 && d < numJoints) mesh->weights[size_t(n)] = {d, u, p};
        }
    }
}

bool buildMesh(const std::vector<MD5MeshData>& meshes, unsigned keptJoints, MeshBuild& out) {
    std::vector<tangent_space::Vertex> vertices;
    std::vector<SkinInfo> skins;
    std::vector<uint32_t> indices;
    int maxWeights = 0;
    for (const MD5MeshData& mesh : meshes)
        for (const MD5Tri& tri : mesh.tris) {
            // Drops triangles that were never read, whose corners are still -1, and those left out
            // of range when a repeated numverts line resized the list.
            if (!inRange(tri.index[0], mesh.verts) || !inRange(tri.index[1], mesh.verts) ||
                !inRange(tri.index[2], mesh.verts))
                continue;
            for (int corner : tri.index) {
                const MD5Vert& vert = mesh.verts[size_t(corner)];
                tangent_space::Vertex vertex;
                SkinInfo skin;
                int used = 0, skinned = 0;
                // 64-bit sums keep start plus count from overflowing. The end comes from the
                // unclamped start: start -2 with count 5 visits weights 0 to 2, and start 8 with
                // count 5 in a list of 10 visits 8 and 9.
                const int64_t first = std::max<int64_t>(vert.weightStart, 0);
                const int64_t last = std::min<int64_t>(int64_t(vert.weightStart) + vert.weightCount,
                                                       int64_t(mesh.weights.size()));
                for (int64_t w = first; w < last; ++w) {
                    const MD5Weight& weight = mesh.weights[size_t(w)];
                    // Written as a negated comparison so that a NaN bias is skipped as well.
                    if (!(weight.bias >= kMinBias)) continue;
                    ++used;
                    vertex.pos += weight.bias * weight.pos;
                    // The position sums all weights that pass the bias test, but the skin has room
                    // for four and takes the first ones in file order whose joint is kept. Unused
                    // slots stay at joint 0 with weight 0.
                    if (skinned < 4 && unsigned(weight.joint) < keptJoints) {
                        skin.joints[skinned] = float(weight.joint);
                        skin.weights[skinned++] = weight.bias;
                    }
                }
                maxWeights = std::max(maxWeights, used);
                vertex.s = vert.u;
                vertex.t = vert.v;
                // Each corner gets a vertex of its own, so 100 triangles start with 300. vertices
                // and skins grow together and share an index until the mending.
                indices.push_back(uint32_t(vertices.size()));
                vertices.push_back(vertex);
                skins.push_back(skin);
            }
        }
    if (maxWeights > 4) KIV_LOG_WARNING("Mesh has more than 4 bones on vertex (%d)!\n", maxWeights);

    // Refused before the mending, which costs more than this count.
    if (const size_t least = tangent_space::countWeldedAtLeast(vertices, indices);
        least > kMaxIndexedVertices) {
        KIV_LOG_ERROR("Mesh needs %u vertices, more than 16-bit indices reach (%u)!\n", unsigned(least),
                      kMaxIndexedVertices);
        return false;
    }
    std::vector<uint32_t> newToOld;
    if (!tangent_space::mend(vertices, indices, newToOld, 0.0f)) {
        KIV_LOG_ERROR("Couldn't mend mesh vertices\n");
        // The identity map lets the packing loop look up skins the same way, vertex i taking skin
        // i.
        newToOld.resize(vertices.size());
        for (size_t i = 0; i < newToOld.size(); ++i)
            newToOld[i] = uint32_t(i);
    }
    // The earlier count was only a lower bound, so the final number is checked again before the
    // indices are narrowed.
    if (vertices.size() > kMaxIndexedVertices) {
        KIV_LOG_ERROR("Mesh needs %u vertices, more than 16-bit indices reach (%u)!\n",
                      unsigned(vertices.size()), kMaxIndexedVertices);
        return false;
    }
    out.format = &gVertexP3T2N3I4W4;
    // 64 bytes a vertex make 16 floats, so 3 vertices need 48.
    out.vertices.resize(vertices.size() * sizeof(SkinnedVertex) / sizeof(float));
    SkinnedVertex* built = reinterpret_cast<SkinnedVertex*>(out.vertices.data());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const tangent_space::Vertex& v = vertices[i];
        // The skins still lie in the order from before the mending, so they are reached through
        // the map and not by the new index.
        const SkinInfo& skin = skins[newToOld[i]];
        built[i] = {{v.pos.x, v.pos.y, v.pos.z},
                    {v.s, v.t},
                    {v.normal.x, v.normal.y, v.normal.z},
                    {skin.joints[0], skin.joints[1], skin.joints[2], skin.joints[3]},
                    {skin.weights[0], skin.weights[1], skin.weights[2], skin.weights[3]}};
    }
    out.indices.assign(indices.begin(), indices.end());
    return true;
}

// Frame values of one frame, six a line, until numValues slots are passed.
void readFrameValues(Lines& lines, std::vector<float>& values) {
    // The slot moves on by six for each line, however many numbers it held. Slots that weren't
    // read keep their previous content, which parseAnim carries over from the frame before.
    for (size_t slot = 0; slot < values.size() && lines.next(); slot += 6) {
        float v[6];
        const int read =
            std::sscanf(lines.line, "%f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
        for (int i = 0; i < read && slot + size_t(i) < values.size(); ++i)
            values[slot + size_t(i)] = v[i];
    }
}

// Starts each joint from the base frame and replaces the components whose flag bit is set: bits 0
// to 2 are the position, bits 3 to 5 the quaternion's x, y and z. The values are packed, so only
// set bits take a slot. Flags 9 with startIndex 12 read position x from slot 12 and quaternion x
// from slot 13.
void buildFrameSkeleton(JointPose* frame, int numJoints, const std::vector<MD5HierarchyEntry>& hierarchy,
                        const std::vector<JointPose>& base, const std::vector<float>& values) {
    for (int j = 0; j < numJoints; ++j) {
        const MD5HierarchyEntry& entry = hierarchy[size_t(j)];
        glm::vec3 p = base[size_t(j)].position;
        float q[3] = {base[size_t(j)].orientation.x, base[size_t(j)].orientation.y,
                      base[size_t(j)].orientation.z};
        int64_t k = entry.startIndex;
        for (int bit = 0; bit < 6; ++bit) {
            if (!(entry.flags & (1 << bit))) continue;
            const int64_t slot = k++;
            if (slot < 0 || slot >= int64_t(values.size())) continue; // past the frame's values
            if (bit < 3)
                p[bit] = values[size_t(slot)];
            else
                q[bit - 3] = values[size_t(slot)];
        }
        // Any of x, y and z may have been replaced, so w has to be derived again.
        const glm::quat orientation = withW(q[0], q[1], q[2]);
        // parseAnim admits only parents below j, so frame[entry.parent] is already in model space.
        frame[j] =
            entry.parent < 0 ? JointPose{p, orientation} : compose(frame[entry.parent], p, orientation);
    }
}

} // namespace

bool parseMesh(const char* data, uint32_t size, Joint* joints, unsigned maxJoints, unsigned* numJointsOut,
               MeshBuild& out) {
    Lines lines(data, size);
    int numJoints = 0, numMeshes = 0;
    size_t meshIndex = 0;
    std::vector<MD5MeshData> meshes;
    // With no array to fill, the joint lines are still consumed, but no joint is written and no
    // weight skins.
    if (!joints) maxJoints = 0;
    while (lines.next()) {
        bool versionOk = true;
        if (readVersion(lines, versionOk)) {
            if (!versionOk) {
                KIV_LOG_ERROR("Error: bad model version\n");
                return false;
            }
        } else if (lines.count(" numJoints %d", numJoints)) {
        } else if (lines.count(" numMeshes %d", numMeshes)) {
            meshes.assign(size_t(std::max(numMeshes, 0)), MD5MeshData{});
        } else if (lines.starts("joints {", 8)) {
            readJoints(lines, numJoints, joints, maxJoints);
            // This is the declared count, which can be above maxJoints.
            if (numJointsOut) *numJointsOut = unsigned(std::max(numJoints, 0));
        } else if (lines.starts("mesh {", 6)) {
            // Blocks beyond numMeshes are read into nothing.
            readMesh(lines, meshIndex < meshes.size() ? &meshes[meshIndex] : nullptr, numJoints);
            ++meshIndex;
        }
    }
    const unsigned kept = std::min(std::min(unsigned(std::max(numJoints, 0)), maxJoints), kMaxJoints);
    return buildMesh(meshes, kept, out);
}

Anim* parseAnim(const char* data, uint32_t size, const char* clipName) {
    Lines lines(data, size);
    int numFrames = 0, numJoints = 0, frameRate = 0, numValues = 0;
    JointPose* frames = nullptr; // numFrames x numJoints, frame after frame
    std::vector<MD5HierarchyEntry> hierarchy;
    std::vector<JointPose> base;
    std::vector<float> values;
    int preparedFrames = 0, preparedJoints = 0; // what the frame skeletons were made for
    while (lines.next()) {
        bool versionOk = true;
        int n = 0;
        if (readVersion(lines, versionOk)) {
            if (!versionOk) {
                KIV_LOG_ERROR("Error: bad animation version\n");
                kiv_free(frames);
                return nullptr;
            }
        } else if (lines.count(" numFrames %d", numFrames)) {
        } else if (lines.count(" numJoints %d", n)) {
            // Reading into n first lets a count below 1 be ignored without losing an earlier one.
            if (n < 1) continue;
            numJoints = n;
            kiv_free(frames);
            frames = nullptr;
            preparedFrames = preparedJoints = 0;
            // The size is worked out in 64 bits because the allocator takes 32: 100 frames of 24
            // joints need 28 * 100 * 24 = 67200 bytes. numFrames must already be known here, or no
            // frames are allocated.
            const uint64_t bytes =
                uint64_t(sizeof(JointPose)) * uint64_t(std::max(numFrames, 0)) * uint64_t(n);
            if (numFrames > 0 && n <= int(kMaxJoints) && bytes <= UINT32_MAX)
                frames = static_cast<JointPose*>(kiv_malloc(uint32_t(bytes)));
            if (frames) {
                // Frames the file never supplies stay all zero.
                std::memset(static_cast<void*>(frames), 0, size_t(bytes));
                preparedFrames = numFrames;
                preparedJoints = n;
            }
            hierarchy.assign(size_t(preparedJoints), MD5HierarchyEntry{});
            base.assign(size_t(preparedJoints), JointPose{});
        } else if (lines.count(" frameRate %d", frameRate)) {
        } else if (lines.count(" numAnimatedComponents %d", numValues)) {
            values.assign(size_t(std::max(numValues, 0)), 0.0f);
        } else if (lines.starts("hierarchy {", 11)) {
            for (size_t j = 0; j < hierarchy.size() && lines.next(); ++j) {
                char name[64];
                MD5HierarchyEntry entry;
                // Fields that fail to parse keep their defaults, which make the joint a root
                // without animated components.
                std::sscanf(lines.line, " %63s %d %d %d", name, &entry.parent, &entry.flags,
                            &entry.startIndex);
                hierarchy[j] = entry.parent < int(j) ? entry : MD5HierarchyEntry{}; // parents come first
                if (hierarchy[j].parent < 0) hierarchy[j].parent = -1;
            }
        } else if (lines.starts("bounds {", 8)) {
            // Steps over one line per frame; the bounds are not used.
            for (int f = 0; f < numFrames && lines.next(); ++f) {
            }
        } else if (lines.starts("baseframe {", 10)) {
            for (size_t j = 0; j < base.size() && lines.next(); ++j) {
                glm::vec3 p;
                float x, y, z;
                if (std::sscanf(lines.line, " ( %f %f %f ) ( %f %f %f )", &p.x, &p.y, &p.z, &x, &y, &z) == 6)
                    base[j] = {p, withW(x, y, z)};
            }
        } else if (std::sscanf(lines.line, " frame %d", &n) == 1) {
            // The values are read even for a frame number out of range, so that its lines are
            // consumed. The skeleton is built at once, so the hierarchy and base frame must come
            // earlier in the file.
            readFrameValues(lines, values);
            if (n >= 0 && n < preparedFrames)
                buildFrameSkeleton(frames + size_t(n) * size_t(preparedJoints), preparedJoints, hierarchy,
                                   base, values);
        }
    }
    // Frame and joint counts declared after the skeletons were made do not change them.
    Anim* anim = frames ? Anim::create(clipName, preparedFrames, preparedJoints, frames, frameRate)
                        : Anim::create(clipName, numFrames, numJoints, nullptr, frameRate);
    // The frames are freed here only when no clip was made from them.
    if (!anim) kiv_free(frames);
    return anim;
}

Mesh* loadMesh(const char* path, int storage, Joint* joints, unsigned maxJoints, unsigned* numJointsOut) {
    uint32_t size = 0;
    char* data = model_text::readText(path, storage, size);
    if (!data) {
        KIV_LOG_ERROR("Error: couldn't open '%s'!\n", path ? path : "");
        return nullptr;
    }
    MeshBuild build;
    const bool parsed = parseMesh(data, size, joints, maxJoints, numJointsOut, build);
    // The text can go before the mesh is created, since build holds its own vertices and indices.
    kiv_free(data);
    return parsed ? build.createMesh() : nullptr;
}

Anim* loadAnim(const char* path, int storage, const char* clipName) {
    uint32_t size = 0;
    char* data = model_text::readText(path, storage, size);
    if (!data) {
        KIV_LOG_ERROR("error: couldn't open '%s'!\n", path ? path : "");
        return nullptr;
    }
    Anim* anim = parseAnim(data, size, clipName);
    kiv_free(data);
    return anim;
}

} // namespace md5_loader

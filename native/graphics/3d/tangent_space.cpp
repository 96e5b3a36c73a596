#include "native/graphics/3d/tangent_space.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <numeric>

namespace tangent_space {
namespace {

// A total order of floats, so sorting never meets NaN comparisons; 0 and -0 are one key.
uint32_t orderKey(float f) {
    if (f == 0.0f) f = 0.0f;
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

template <size_t N> using Key = std::array<uint32_t, N>;

Key<3> positionKey(const glm::vec3& p) {
    return {orderKey(p.x), orderKey(p.y), orderKey(p.z)};
}

bool isFinite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// v scaled to unit length, or zero when it has none.
glm::vec3 unitOrZero(const glm::vec3& v) {
    const float length = glm::length(v);
    if (!std::isfinite(length) || length <= 1e-20f) return glm::vec3(0.0f);
    const glm::vec3 u = v / length;
    return isFinite(u) ? u : glm::vec3(0.0f);
}

// Some unit vector at right angles to the unit vector n.
glm::vec3 perpendicular(const glm::vec3& n) {
    const glm::vec3 axis = std::fabs(n.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 p = unitOrZero(glm::cross(n, axis));
    return p == glm::vec3(0.0f) ? glm::vec3(1, 0, 0) : p;
}

struct Face {
    glm::vec3 normal;   // cross product: twice the area long
    glm::vec3 unit;     // its direction, zero for a degenerate face
    glm::vec3 tangent;  // direction of growing s, area-weighted
    glm::vec3 binormal; // direction of growing t, area-weighted
};

Face makeFace(const Vertex& a, const Vertex& b, const Vertex& c) {
    Face face{};
    const glm::vec3 e1 = b.pos - a.pos, e2 = c.pos - a.pos;
    face.normal = glm::cross(e1, e2);
    if (!isFinite(face.normal)) face.normal = glm::vec3(0.0f);
    face.unit = unitOrZero(face.normal);
    const float area = glm::length(face.normal);
    const float ds1 = b.s - a.s, dt1 = b.t - a.t, ds2 = c.s - a.s, dt2 = c.t - a.t;
    const float r = ds1 * dt2 - ds2 * dt1;
    if (std::isfinite(r) && std::fabs(r) > 1e-20f) {
        face.tangent = unitOrZero((e1 * dt2 - e2 * dt1) / r) * area;
        face.binormal = unitOrZero((e2 * ds1 - e1 * ds2) / r) * area;
    }
    return face;
}

struct Frame {
    glm::vec3 normal, tangent, binormal;
};

// Where more distinct face directions than this meet at one position, which no real mesh has,
// the faces there are not smoothed together: each corner keeps its own face's frame.
constexpr size_t kMaxDirectionsAtAPosition = 256;

} // namespace

bool mend(std::vector<Vertex>& vertices, std::vector<uint32_t>& indices, std::vector<uint32_t>& newToOld,
          float creaseCosine) {
    const size_t numCorners = indices.size();
    if (numCorners == 0 || numCorners % 3 != 0) return false;
    for (uint32_t index : indices)
        if (index >= vertices.size()) return false;
    const auto corner = [&](size_t c) -> const Vertex& { return vertices[indices[c]]; };

    std::vector<Face> faces(numCorners / 3);
    for (size_t f = 0; f < faces.size(); ++f)
        faces[f] = makeFace(corner(3 * f), corner(3 * f + 1), corner(3 * f + 2));

    // Corners in runs of one position.
    std::vector<uint32_t> order(numCorners);
    std::iota(order.begin(), order.end(), 0u);
    std::vector<Key<3>> positions(numCorners);
    for (size_t c = 0; c < numCorners; ++c)
        positions[c] = positionKey(corner(c).pos);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return positions[a] != positions[b] ? positions[a] < positions[b] : a < b;
    });

    std::vector<Frame> frames(numCorners);
    std::vector<uint32_t> runFaces;                // first corner of each face of the run, in face order
    std::vector<uint32_t> directionOf;             // of each run face
    std::vector<glm::vec3> directions, normalSums; // each distinct face direction, its faces' sum
    std::vector<glm::vec3> smoothedNormals;        // the sum a face of each direction takes
    std::vector<uint8_t> passes;                   // directions x directions: within the crease
    std::vector<Key<3>> directionKeys;
    std::vector<std::pair<Key<2>, uint32_t>> byCoordinate;         // texture coordinate and run face, sorted
    std::map<Key<3>, std::pair<glm::vec3, glm::vec3>> tangentSums; // by direction and coordinate
    for (size_t begin = 0; begin < numCorners;) {
        size_t end = begin + 1;
        while (end < numCorners && positions[order[end]] == positions[order[begin]])
            ++end;
        runFaces.assign(order.begin() + long(begin), order.begin() + long(end));
        std::sort(runFaces.begin(), runFaces.end());
        runFaces.erase(std::unique(runFaces.begin(), runFaces.end(),
                                   [](uint32_t a, uint32_t b) { return a / 3 == b / 3; }),
                       runFaces.end());
        const auto runFaceOf = [&](uint32_t c) {
            return size_t(std::lower_bound(runFaces.begin(), runFaces.end(), c / 3 * 3) - runFaces.begin());
        };

        // Faces smooth together by direction: each corner's sums are gathered per direction, not
        // face by face, so the work grows with the faces times the directions at the position.
        directionKeys.clear();
        directionOf.assign(runFaces.size(), 0);
        directions.clear();
        normalSums.clear();
        bool smooth = true;
        for (size_t j = 0; j < runFaces.size() && smooth; ++j) {
            const Face& face = faces[runFaces[j] / 3];
            const Key<3> key = positionKey(face.unit);
            const size_t d =
                size_t(std::find(directionKeys.begin(), directionKeys.end(), key) - directionKeys.begin());
            if (d == directionKeys.size()) {
                smooth = d < kMaxDirectionsAtAPosition;
                directionKeys.push_back(key);
                directions.push_back(face.unit);
                normalSums.push_back(glm::vec3(0.0f));
            }
            directionOf[j] = uint32_t(d);
            normalSums[d] += face.normal;
        }
        const size_t numDirections = directions.size();
        // Past some faces, corners of one direction and coordinate share their gathered tangents.
        const bool cacheTangents = runFaces.size() > 16;
        if (smooth) {
            passes.assign(numDirections * numDirections, 0);
            smoothedNormals.assign(numDirections, glm::vec3(0.0f));
            for (size_t a = 0; a < numDirections; ++a)
                for (size_t b = 0; b < numDirections; ++b)
                    if (glm::dot(directions[a], directions[b]) >= creaseCosine) {
                        passes[a * numDirections + b] = 1;
                        smoothedNormals[a] += normalSums[b];
                    }
            byCoordinate.clear();
            for (size_t j = 0; j < runFaces.size(); ++j) {
                const Vertex& v = corner(runFaces[j]);
                byCoordinate.push_back({{orderKey(v.s), orderKey(v.t)}, uint32_t(j)});
            }
            std::sort(byCoordinate.begin(), byCoordinate.end());
            tangentSums.clear();
        }

        for (size_t i = begin; i < end; ++i) {
            const uint32_t c = order[i];
            const Face& own = faces[c / 3];
            const size_t ownRunFace = runFaceOf(c);
            glm::vec3 normal = own.normal, tangent = own.tangent, binormal = own.binormal;
            if (smooth) {
                const uint32_t d = directionOf[ownRunFace];
                // The own face counts even where its direction is outside the crease of itself.
                const bool selfPasses = passes[d * numDirections + d] != 0;
                normal = smoothedNormals[d] + (selfPasses ? glm::vec3(0.0f) : own.normal);
                tangent = binormal = glm::vec3(0.0f);
                const Vertex& v = corner(c);
                const Key<2> coordinate = {orderKey(v.s), orderKey(v.t)};
                // In face order, as the faces of the coordinate sort by run face.
                const auto gather = [&] {
                    std::pair<glm::vec3, glm::vec3> sums(glm::vec3(0.0f), glm::vec3(0.0f));
                    auto it = std::lower_bound(byCoordinate.begin(), byCoordinate.end(),
                                               std::pair<Key<2>, uint32_t>(coordinate, 0));
                    for (; it != byCoordinate.end() && it->first == coordinate; ++it) {
                        const uint32_t j = it->second;
                        if (j != ownRunFace && !passes[d * numDirections + directionOf[j]]) continue;
                        sums.first += faces[runFaces[j] / 3].tangent;
                        sums.second += faces[runFaces[j] / 3].binormal;
                    }
                    return sums;
                };
                if (std::isnan(v.s) || std::isnan(v.t)) {
                    // Never equal to any coordinate: no face adds a tangent.
                } else if (selfPasses && cacheTangents) {
                    const Key<3> key = {d, coordinate[0], coordinate[1]};
                    auto cached = tangentSums.find(key);
                    if (cached == tangentSums.end()) cached = tangentSums.emplace(key, gather()).first;
                    tangent = cached->second.first;
                    binormal = cached->second.second;
                } else {
                    std::tie(tangent, binormal) = gather();
                }
            }
            Frame& frame = frames[c];
            frame.normal = unitOrZero(normal);
            if (frame.normal == glm::vec3(0.0f)) frame.normal = own.unit;
            if (frame.normal == glm::vec3(0.0f)) frame.normal = glm::vec3(0, 0, 1);
            frame.tangent = unitOrZero(tangent - frame.normal * glm::dot(frame.normal, tangent));
            if (frame.tangent == glm::vec3(0.0f)) frame.tangent = perpendicular(frame.normal);
            frame.binormal = glm::cross(frame.normal, frame.tangent);
            if (glm::dot(frame.binormal, binormal) < 0.0f) frame.binormal = -frame.binormal;
        }
        begin = end;
    }

    // Weld corners of equal position, texture coordinate and normal; the first corner leads.
    std::vector<Key<9>> keys(numCorners);
    for (size_t c = 0; c < numCorners; ++c) {
        const Vertex& v = corner(c);
        const glm::vec3& n = frames[c].normal;
        keys[c] = {positions[c][0], positions[c][1], positions[c][2],
                   orderKey(v.s),   orderKey(v.t),   orderKey(n.x),
                   orderKey(n.y),   orderKey(n.z),   0};
    }
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return keys[a] != keys[b] ? keys[a] < keys[b] : a < b; });
    std::vector<uint32_t> leader(numCorners);
    for (size_t i = 0; i < numCorners; ++i)
        leader[order[i]] = i > 0 && keys[order[i]] == keys[order[i - 1]] ? leader[order[i - 1]] : order[i];

    std::vector<Vertex> mended;
    std::vector<uint32_t> newIndex(numCorners, UINT32_MAX);
    newToOld.clear();
    for (size_t c = 0; c < numCorners; ++c) {
        const uint32_t lead = leader[c];
        if (newIndex[lead] == UINT32_MAX) {
            newIndex[lead] = uint32_t(mended.size());
            Vertex v = corner(lead);
            v.normal = frames[lead].normal;
            v.tangent = frames[lead].tangent;
            v.binormal = frames[lead].binormal;
            mended.push_back(v);
            newToOld.push_back(indices[lead]);
        }
    }
    for (size_t c = 0; c < numCorners; ++c)
        indices[c] = newIndex[leader[c]];
    vertices.swap(mended);
    return true;
}

size_t countWeldedAtLeast(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices) {
    std::vector<Key<5>> keys;
    keys.reserve(indices.size());
    for (uint32_t index : indices) {
        if (index >= vertices.size()) continue;
        const Vertex& v = vertices[index];
        const Key<3> p = positionKey(v.pos);
        keys.push_back({p[0], p[1], p[2], orderKey(v.s), orderKey(v.t)});
    }
    std::sort(keys.begin(), keys.end());
    return size_t(std::unique(keys.begin(), keys.end()) - keys.begin());
}

} // namespace tangent_space

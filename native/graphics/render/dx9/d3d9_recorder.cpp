/*
 * Answers Direct3D 9 calls from plain memory: nothing reaches a GPU, but device, resource and
 * compiler calls are logged as text and answered with success or with a result scripted in
 * advance. The interface makes the device, the device makes the resources, and a resource carries
 * a numbered name that later log lines use. Buffers and textures hold real bytes, so data written
 * under a lock can be read back by name. The recorder functions at the end read and steer this
 * state, which is shared by the whole process and guarded by one mutex.
 */
#include "native/graphics/render/dx9/d3d9_recorder.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <cctype>

namespace dx9 {
namespace {

// Guards the globals of this file, including the two maps from names to contents further down.
std::recursive_mutex gMutex;
std::vector<std::string> gCalls;
// Maps a call name to the result it gives and the number of calls left to give it; zero or less
// means no limit.
std::map<std::string, std::pair<HRESULT, int>> gFailures;
// The last number given out for a kind, so the second vertex buffer is named "vb2".
std::map<std::string, int> gCounters;
int gLive = 0;
std::vector<uint8_t> gUserVertices;
Device9* gDevice = nullptr;

using Guard = std::lock_guard<std::recursive_mutex>;

// The attribute makes the compiler check the arguments against the format string. GCC accepts it
// on a declaration but not on a definition, hence the separate line.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    // Writes at most 511 characters and the closing zero, so longer text is cut and cannot overrun
    // the array.
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    return text;
}

// Records the call and answers with its scripted result, D3D_OK when none.
HRESULT record(const char* name, const std::string& arguments) {
    Guard guard(gMutex);
    gCalls.push_back(std::string(name) + "(" + arguments + ")");
    auto it = gFailures.find(name);
    if (it == gFailures.end()) return D3D_OK;
    // Copied first, because the erase below invalidates the iterator.
    const HRESULT result = it->second.first;
    // With a count of 2, the first call lowers it to 1, the second lowers it to 0 and drops the
    // entry, and the third gets D3D_OK. An entry made with 0 or less skips the countdown and stays
    // until it is replaced or reset() clears it.
    if (it->second.second > 0 && --it->second.second == 0) gFailures.erase(it);
    return result;
}

// Holds what the recorded objects share: name, reference count and a place in the live count. The
// virtual destructor lets releaseRef delete the whole resource through this base.
class Object {
public:
    explicit Object(const char* kind) {
        Guard guard(gMutex);
        mName = kind + std::to_string(++gCounters[kind]);
        ++gLive;
    }
    virtual ~Object() {
        Guard guard(gMutex);
        --gLive;
    }
    const std::string& name() const { return mName; }
    // Logs first, while the name still exists. Nothing here adds references, so the count of 1
    // from creation makes the first Release free the object. A result scripted for "Release" is
    // used up without effect.
    uint32_t releaseRef() {
        record("Release", mName);
        if (--mRefs > 0) return mRefs;
        delete this;
        return 0;
    }

private:
    std::string mName;
    uint32_t mRefs = 1;
};

// Points at the bytes inside living buffers. The destructor of a buffer removes its entry before
// the bytes are freed, so bufferBytes does not follow a dead pointer.
std::map<std::string, const std::vector<uint8_t>*> gBuffers;

// Joins an API interface with Object, so that one class answers Release and carries the name for
// the log.
template <class Interface> class Resource : public Interface, public Object {
public:
    explicit Resource(const char* kind) : Object(kind) {}
    uint32_t Release() override { return releaseRef(); }
};

template <class T> std::string nameOf(T* object) {
    // The interfaces do not know Object, so the name is reached by a cast across the two bases of
    // Resource. Null, or an object of another implementation, is logged as "null".
    const Object* o = object ? dynamic_cast<const Object*>(object) : nullptr;
    return o ? o->name() : "null";
}

// One body serves vertex and index buffers, whose interfaces have the same methods. The bytes
// start at zero and the vector is not resized, so a pointer from Lock keeps its place for the life
// of the buffer.
template <class Interface> class MemoryBuffer : public Resource<Interface> {
public:
    MemoryBuffer(const char* kind, uint32_t size) : Resource<Interface>(kind), mBytes(size) {
        Guard guard(gMutex);
        gBuffers[this->name()] = &mBytes;
    }
    ~MemoryBuffer() override {
        Guard guard(gMutex);
        gBuffers.erase(this->name());
    }
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override {
        const HRESULT hr =
            record("Lock", format("%s, %u, %u, %u", this->name().c_str(), offset, size, flags));
        // Returns before data is written, so the caller must check the result before using the
        // pointer.
        if (failed(hr)) return hr;
        if (!data || offset > mBytes.size()) return D3DERR_INVALIDCALL;
        *data = mBytes.data() + offset;
        return D3D_OK;
    }
    HRESULT Unlock() override { return record("Unlock", this->name()); }

private:
    std::vector<uint8_t> mBytes;
};

struct TextureLevel {
    std::vector<uint8_t> bytes;
    uint32_t pitch;
};
std::map<std::string, const TextureLevel*> gTextures;

// Bytes per texel, or for the block formats bytes per 4 x 4 block (negative).
int texelSize(uint32_t format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return 4;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_A4R4G4B4:
        return 2;
    case D3DFMT_DXT1:
        return -8;
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
        return -16;
    // Zero marks an unsupported format, which CreateTexture refuses.
    default:
        return 0;
    }
}

// A managed texture keeping its top level in memory; locks hand out its rows at the level's pitch.
class MemoryTexture : public Resource<Texture9> {
public:
    MemoryTexture(uint32_t width, uint32_t height, uint32_t format) : Resource<Texture9>("tex") {
        const int size = texelSize(format);
        mTexel = size;
        uint32_t rows = height;
        if (size < 0) {
            // Partial blocks count as whole ones: a 10 x 10 DXT1 texture has 3 x 3 blocks, so the
            // pitch is 3 * 8 = 24 and the level takes 72 bytes.
            mLevel.pitch = ((width + 3) / 4) * uint32_t(-size);
            rows = (height + 3) / 4;
        } else {
            // Rows are padded to a multiple of 64 bytes: 10 texels of 4 bytes take 40 and get 64,
            // 17 take 68 and get 128. A copy that steps by the width instead of Pitch puts its
            // rows in the wrong place.
            mLevel.pitch = (width * uint32_t(size) + 63) / 64 * 64;
        }
        mLevel.bytes.assign(size_t(mLevel.pitch) * rows, 0);
        Guard guard(gMutex);
        gTextures[this->name()] = &mLevel;
    }
    ~MemoryTexture() override {
        Guard guard(gMutex);
        gTextures.erase(this->name());
    }
    HRESULT LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) override {
        const std::string area =
            rect ? format("%d, %d, %d, %d", rect->left, rect->top, rect->right, rect->bottom) : "all";
        const HRESULT hr =
            record("LockRect", format("%s, %u, %s, 0x%x", this->name().c_str(), level, area.c_str(), flags));
        if (failed(hr)) return hr;
        // Just the top level exists, however many levels CreateTexture was asked for.
        if (!locked || level != 0) return D3DERR_INVALIDCALL;
        size_t offset = 0;
        if (rect) {
            // A block format has a negative size here, so it can be locked only as a whole level,
            // with a null rect.
            if (mTexel <= 0 || rect->left < 0 || rect->top < 0) return D3DERR_INVALIDCALL;
            // With 4-byte texels and a pitch of 64, left 2 and top 1 start at 1 * 64 + 2 * 4 = 72.
            // The pitch handed out stays that of the whole level.
            offset = size_t(rect->top) * mLevel.pitch + size_t(rect->left) * size_t(mTexel);
            if (offset > mLevel.bytes.size()) return D3DERR_INVALIDCALL;
        }
        locked->Pitch = int32_t(mLevel.pitch);
        locked->pBits = mLevel.bytes.data() + offset;
        return D3D_OK;
    }
    HRESULT UnlockRect(uint32_t level) override {
        return record("UnlockRect", format("%s, %u", this->name().c_str(), level));
    }

private:
    TextureLevel mLevel;
    int mTexel;
};

class CodeBuffer : public Resource<Buffer> {
public:
    explicit CodeBuffer(std::string text) : Resource<Buffer>("buf"), mText(std::move(text)) {}
    const void* GetBufferPointer() override { return mText.c_str(); }
    // Counts the closing zero, so the content can be read as a C string.
    uint32_t GetBufferSize() override { return uint32_t(mText.size() + 1); }

private:
    std::string mText;
};

// A constant table whose entries are the uniform names found in the source. Values are logged but
// not kept; the stage in front of the name tells the vertex table from the pixel table.
class Constants : public Resource<ConstantTable> {
public:
    Constants(std::string stage, std::vector<std::string> names)
        : Resource<ConstantTable>("ct"), mStage(std::move(stage)), mNames(std::move(names)) {}

    D3DXHANDLE GetConstantByName(D3DXHANDLE, const char* name) override {
        record("GetConstantByName", format("%s, %s", this->name().c_str(), name ? name : "null"));
        // The handle is the address of the stored name. The list does not change after
        // construction, so a handle holds as long as the table does.
        for (const std::string& n : mNames)
            if (name && n == name) return &n;
        return nullptr;
    }
    HRESULT SetFloat(D3DXHANDLE c, float value) override { return set("SetFloat", c, format("%g", value)); }
    HRESULT SetFloatArray(D3DXHANDLE c, const float* values, uint32_t count) override {
        return set("SetFloatArray", c, list(values, count));
    }
    HRESULT SetInt(D3DXHANDLE c, int value) override { return set("SetInt", c, format("%d", value)); }
    HRESULT SetIntArray(D3DXHANDLE c, const int* values, uint32_t count) override {
        return set("SetIntArray", c, list(values, count));
    }
    HRESULT SetMatrixTranspose(D3DXHANDLE c, const float* matrix) override {
        // The 16 values are logged in the order given, not transposed.
        return set("SetMatrixTranspose", c, list(matrix, 16));
    }
    HRESULT SetMatrixTransposeArray(D3DXHANDLE c, const float* matrices, uint32_t count) override {
        return set("SetMatrixTransposeArray", c, list(matrices, 16 * count));
    }

private:
    // Ints and floats share the %g format, hence the cast to double. Null values give an empty
    // list.
    template <class T> static std::string list(const T* values, uint32_t count) {
        std::string out;
        for (uint32_t i = 0; values && i < count; ++i)
            out += (i ? " " : "") + format("%g", double(values[i]));
        return out;
    }
    HRESULT set(const char* call, D3DXHANDLE c, const std::string& values) {
        const std::string* constant = static_cast<const std::string*>(c);
        // A handle counts as known when it points into this table's own names. Null or a handle
        // from another table is logged as "?" and refused, even if the script says success; the
        // test also keeps c_str() off a foreign pointer. A good call reads "SetFloat(vs:alpha,
        // 0.5)".
        const bool known = constant >= mNames.data() && constant < mNames.data() + mNames.size();
        const HRESULT hr = record(
            call, format("%s:%s, %s", mStage.c_str(), known ? constant->c_str() : "?", values.c_str()));
        return known ? hr : D3DERR_INVALIDCALL;
    }

    std::string mStage;
    std::vector<std::string> mNames;
};

// Keeps no render state and enforces no order of calls: bindings, scenes and draws show up in the
// log alone and succeed unless scripted otherwise.
class Device : public Resource<Device9> {
public:
    Device() : Resource<Device9>("device") {}

    HRESULT Reset(D3DPRESENT_PARAMETERS* p) override {
        return record("Reset", format("%ux%u", p ? p->BackBufferWidth : 0, p ? p->BackBufferHeight : 0));
    }
    HRESULT BeginScene() override { return record("BeginScene", ""); }
    HRESULT EndScene() override { return record("EndScene", ""); }
    HRESULT Present(const void*, const void*, void*, const void*) override { return record("Present", ""); }
    HRESULT Clear(uint32_t count, const void*, uint32_t flags, uint32_t color, float z,
                  uint32_t stencil) override {
        // The rectangles themselves are left out; clearing colour and depth to opaque black reads
        // "Clear(0, 3, 0xff000000, 1, 0)".
        return record("Clear", format("%u, %u, 0x%x, %g, %u", count, flags, color, z, stencil));
    }
    HRESULT SetViewport(const D3DVIEWPORT9* v) override {
        if (!v) return record("SetViewport", "null");
        return record("SetViewport",
                      format("%u, %u, %u, %u, %g, %g", v->X, v->Y, v->Width, v->Height, v->MinZ, v->MaxZ));
    }
    HRESULT SetRenderState(uint32_t state, uint32_t value) override {
        return record("SetRenderState", format("%u, %u", state, value));
    }
    HRESULT SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override {
        return record("SetSamplerState", format("%u, %u, %u", sampler, type, value));
    }
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                               VertexBuffer9** out, void*) override {
        const HRESULT hr = record("CreateVertexBuffer", format("%u, %u, %u, %u", length, usage, fvf, pool));
        return create(hr, out, [&] { return new MemoryBuffer<VertexBuffer9>("vb", length); });
    }
    // The parameter is named format_ so that it does not hide the format function called in the
    // body.
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format_, uint32_t pool,
                              IndexBuffer9** out, void*) override {
        const HRESULT hr =
            record("CreateIndexBuffer", format("%u, %u, %u, %u", length, usage, format_, pool));
        return create(hr, out, [&] { return new MemoryBuffer<IndexBuffer9>("ib", length); });
    }
    HRESULT SetStreamSource(uint32_t stream, VertexBuffer9* buffer, uint32_t offset,
                            uint32_t stride) override {
        return record("SetStreamSource",
                      format("%u, %s, %u, %u", stream, nameOf(buffer).c_str(), offset, stride));
    }
    HRESULT SetIndices(IndexBuffer9* buffer) override { return record("SetIndices", nameOf(buffer)); }
    HRESULT DrawPrimitive(uint32_t type, uint32_t start, uint32_t count) override {
        return record("DrawPrimitive", format("%u, %u, %u", type, start, count));
    }
    HRESULT DrawIndexedPrimitive(uint32_t type, int32_t base, uint32_t minIndex, uint32_t numVertices,
                                 uint32_t startIndex, uint32_t count) override {
        return record("DrawIndexedPrimitive",
                      format("%u, %d, %u, %u, %u, %u", type, base, minIndex, numVertices, startIndex, count));
    }
    HRESULT DrawPrimitiveUP(uint32_t type, uint32_t count, const void* vertices, uint32_t stride) override {
        const HRESULT hr = record("DrawPrimitiveUP", format("%u, %u, %u", type, count, stride));
        Guard guard(gMutex);
        const uint32_t perPrimitive = type == D3DPT_LINELIST ? 2 : type == D3DPT_TRIANGLELIST ? 3 : 1;
        const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
        // Copied because the caller may reuse its memory after the call, and copied even when the
        // call is scripted to fail. Two listed triangles with a stride of 20 give 2 * 3 * 20 = 120
        // bytes.
        gUserVertices.assign(bytes, bytes ? bytes + size_t(count) * perPrimitive * stride : bytes);
        return hr;
    }
    HRESULT CreateVertexShader(const void* code, VertexShader9** out) override {
        const HRESULT hr = record("CreateVertexShader", code ? "code" : "null");
        return create(hr, out, [] { return new Resource<VertexShader9>("vs"); });
    }
    HRESULT CreatePixelShader(const void* code, PixelShader9** out) override {
        const HRESULT hr = record("CreatePixelShader", code ? "code" : "null");
        return create(hr, out, [] { return new Resource<PixelShader9>("ps"); });
    }
    HRESULT SetVertexShader(VertexShader9* shader) override {
        return record("SetVertexShader", nameOf(shader));
    }
    HRESULT SetPixelShader(PixelShader9* shader) override { return record("SetPixelShader", nameOf(shader)); }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, VertexDeclaration9** out) override {
        std::string text;
        // Stream and Method are not logged. A FLOAT3 position followed by a FLOAT2 texture
        // coordinate reads "{0, 2, 0, 0} {12, 1, 5, 0}".
        for (const D3DVERTEXELEMENT9* e = elements; e && e->Stream != 0xFF; ++e)
            text += format("%s{%u, %u, %u, %u}", text.empty() ? "" : " ", e->Offset, e->Type, e->Usage,
                           e->UsageIndex);
        const HRESULT hr = record("CreateVertexDeclaration", text);
        return create(hr, out, [] { return new Resource<VertexDeclaration9>("decl"); });
    }
    HRESULT SetVertexDeclaration(VertexDeclaration9* declaration) override {
        return record("SetVertexDeclaration", nameOf(declaration));
    }

    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format_,
                          uint32_t pool, Texture9** out, void*) override {
        const HRESULT hr = record(
            "CreateTexture", format("%u, %u, %u, %u, %u, %u", width, height, levels, usage, format_, pool));
        // Checked only on success, so a scripted error keeps its own code. It also keeps a texel
        // size of 0 out of MemoryTexture.
        if (!failed(hr) && texelSize(format_) == 0) return D3DERR_INVALIDCALL;
        return create(hr, out, [&] { return new MemoryTexture(width, height, format_); });
    }
    HRESULT SetTexture(uint32_t stage, Texture9* texture) override {
        return record("SetTexture", format("%u, %s", stage, nameOf(texture).c_str()));
    }

private:
    // The maker is passed as a callable so that a failed call builds nothing: no name number is
    // used up and the live count stays. The single reference of a new object goes to the caller.
    template <class Out, class Make> static HRESULT create(HRESULT hr, Out** out, Make make) {
        if (!out) return D3DERR_INVALIDCALL;
        *out = failed(hr) ? nullptr : make();
        return hr;
    }
};

class Interface : public Resource<Direct3D9> {
public:
    Interface() : Resource<Direct3D9>("d3d") {}
    // Does not register the device; getDevice returns it only after a call of setDevice.
    HRESULT CreateDevice(uint32_t adapter, uint32_t type, void*, uint32_t flags, D3DPRESENT_PARAMETERS* p,
                         Device9** out) override {
        const HRESULT hr =
            record("CreateDevice", format("%u, %u, 0x%x, %ux%u", adapter, type, flags,
                                          p ? p->BackBufferWidth : 0, p ? p->BackBufferHeight : 0));
        if (!out) return D3DERR_INVALIDCALL;
        *out = failed(hr) ? nullptr : new Device();
        return hr;
    }
};

bool isWordChar(char c) {
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The position after the identifier at pos (skipping blanks first), or npos when none starts there.
size_t readWord(const std::string& text, size_t pos, std::string& word) {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    const size_t start = pos;
    while (pos < text.size() && isWordChar(text[pos]))
        ++pos;
    word = text.substr(start, pos - start);
    // Reading stops at the first character that cannot be in a word, so "uMvp;" yields uMvp.
    return word.empty() ? std::string::npos : pos;
}

// Positions where the whole word stands in the text.
std::vector<size_t> findWord(const std::string& text, const std::string& word) {
    std::vector<size_t> found;
    for (size_t pos = text.find(word); pos != std::string::npos; pos = text.find(word, pos + 1)) {
        const size_t end = pos + word.size();
        // A word character on either side rules the match out: "uniform" is not found in
        // "uniforms" or "my_uniform".
        if ((pos == 0 || !isWordChar(text[pos - 1])) && (end >= text.size() || !isWordChar(text[end])))
            found.push_back(pos);
    }
    return found;
}

// The names declared "uniform <type> <name>" in the source, in order.
std::vector<std::string> uniformNames(const std::string& source) {
    std::vector<std::string> names;
    for (size_t pos : findWord(source, "uniform")) {
        std::string type, name;
        // 7 is the length of "uniform". For "uniform float4x4 uMvp;" this read gives float4x4 and
        // the next gives uMvp; a keyword without two words after it adds nothing.
        size_t next = readWord(source, pos + 7, type);
        if (next != std::string::npos && readWord(source, next, name) != std::string::npos)
            names.push_back(name);
    }
    return names;
}

// Whether a function of that name is defined or called: the name followed by "(".
bool hasFunction(const std::string& source, const char* name) {
    // A null or empty name matches nothing, so the compiler reports the entry point as not found.
    if (!name || !name[0]) return false;
    for (size_t pos : findWord(source, name)) {
        size_t next = pos + std::strlen(name);
        while (next < source.size() && std::isspace(static_cast<unsigned char>(source[next])))
            ++next;
        if (next < source.size() && source[next] == '(') return true;
    }
    return false;
}

} // namespace

const char* errorText(HRESULT hr) {
    switch (hr) {
    case D3D_OK:
        return "The operation completed successfully.";
    case D3DERR_INVALIDCALL:
        return "Invalid call";
    case D3DERR_OUTOFVIDEOMEMORY:
        return "Out of video memory";
    case D3DERR_DEVICELOST:
        return "Device lost";
    case E_OUTOFMEMORY:
        return "Not enough memory";
    default:
        return "Unspecified error";
    }
}

Direct3D9* Direct3DCreate9(uint32_t sdkVersion) {
    // The caller sees null, not the scripted code. The version is logged but not checked.
    if (failed(record("Direct3DCreate9", format("%u", sdkVersion)))) return nullptr;
    return new Interface();
}

HRESULT D3DXCompileShader(const char* source, uint32_t length, const void*, void*, const char* entry,
                          const char* profile, uint32_t flags, Buffer** code, Buffer** errors,
                          ConstantTable** constants) {
    // The outputs are cleared before anything can fail, so on each path the caller can release
    // whatever is not null. Each output may itself be null when not wanted.
    if (code) *code = nullptr;
    if (errors) *errors = nullptr;
    if (constants) *constants = nullptr;
    // Just these two profiles are known; any other leaves the stage empty, which is reported below
    // as an invalid profile.
    const std::string stage = profile && std::strcmp(profile, "vs_3_0") == 0   ? "vs"
                              : profile && std::strcmp(profile, "ps_3_0") == 0 ? "ps"
                                                                               : "";
    HRESULT hr = record("D3DXCompileShader",
                        format("%s, %s, 0x%x", entry ? entry : "null", profile ? profile : "null", flags));
    // strnlen stops at length or at an earlier zero, so the source need not be zero-terminated.
    const std::string text = source ? std::string(source, strnlen(source, length)) : std::string();
    std::string message;
    if (stage.empty())
        message = "invalid profile";
    else if (!hasFunction(text, entry))
        message = std::string("entrypoint not found: ") + (entry ? entry : "null");
    // A scripted failure keeps its own code; otherwise a bad profile or a lacking entry point
    // turns success into E_FAIL.
    if (!failed(hr) && !message.empty()) hr = E_FAIL;
    if (failed(hr)) {
        if (errors) *errors = new CodeBuffer(message.empty() ? "compilation failed" : message);
        return hr;
    }
    // The compiled code is the stage and the source text, "vs:" and then the source for a vertex
    // shader.
    if (code) *code = new CodeBuffer(stage + ":" + text);
    if (constants) *constants = new Constants(stage, uniformNames(text));
    return D3D_OK;
}

Device9* getDevice() {
    Guard guard(gMutex);
    return gDevice;
}

void setDevice(Device9* device) {
    Guard guard(gMutex);
    gDevice = device;
}

namespace recorder {

// Returns copies in call order. The rfind from position 0 tests just the start of the line: "Lock"
// also matches LockRect calls, while "Lock(" picks out the buffer locks.
std::vector<std::string> calls(const char* prefix) {
    Guard guard(gMutex);
    std::vector<std::string> out;
    for (const std::string& call : gCalls)
        if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
}

// Scripted results and name numbers stay, so a check can start in the middle of a run.
void clearCalls() {
    Guard guard(gMutex);
    gCalls.clear();
}

// Replaces an earlier script for the same call. The name is the bare method or function name, as
// given to record(), without a parenthesis.
void failCall(const char* name, HRESULT result, int times) {
    Guard guard(gMutex);
    gFailures[name] = {result, times};
}

// Names count from 1 again, so the same sequence of creations gives the same names after a reset.
// The live count and the registered device are kept.
void reset() {
    Guard guard(gMutex);
    gCalls.clear();
    gFailures.clear();
    gCounters.clear();
}

// Includes the interface and the device. A count that returns to its earlier value shows that the
// objects made in between were released.
int liveObjects() {
    Guard guard(gMutex);
    return gLive;
}

// Copies under the lock; a name that is unknown or already freed gives an empty result.
std::vector<uint8_t> bufferBytes(const char* objectName) {
    Guard guard(gMutex);
    auto it = gBuffers.find(objectName);
    return it == gBuffers.end() ? std::vector<uint8_t>() : *it->second;
}

std::vector<uint8_t> lastUserVertices() {
    Guard guard(gMutex);
    return gUserVertices;
}

// The bytes include the row padding, so a reader has to step by pitch. An unknown name gives no
// bytes and a pitch of 0.
std::vector<uint8_t> textureLevel(const char* objectName, uint32_t* pitch) {
    Guard guard(gMutex);
    auto it = gTextures.find(objectName);
    if (pitch) *pitch = it == gTextures.end() ? 0 : it->second->pitch;
    return it == gTextures.end() ? std::vector<uint8_t>() : it->second->bytes;
}

} // namespace recorder
} // namespace dx9

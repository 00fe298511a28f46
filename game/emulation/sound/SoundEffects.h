#pragma once
// Sound effects by number and interactive vehicle loops, over the game sound system.
// Effects come from the text table "SoundData/sedata_adx.dat" (id -> sample, channel, play
// kind) and play with one of ten channel volumes (percent, 127 = full and a little more);
// the loops follow piecewise-linear curves of a control value 0-127. Main thread only.
#include <cstdint>
#include <limits>
#include <list>
#include <map>
#include <string>
#include <vector>

class CAudio;
class CAudioSystem;

constexpr int kSEChannelCount = 10;
constexpr int kIcsSlotCount = 8;
constexpr int kIcsLoopCount = 8;
constexpr int kIcsGroupCount = 5;
constexpr const char* kSETablePath = "SoundData/sedata_adx.dat";
constexpr const char* kSESampleFolder = "SoundData/adx/";
// Lines longer than this are split.
constexpr int kSEMaxLineLength = 254;

// tlsndSystemControl commands
constexpr int TLSND_CMD_CHANNEL_VOLUME = 0x10A0;
constexpr int TLSND_CMD_STOP_CHANNEL = 0x1100A0;
constexpr int TLSND_CMD_STOP_CHANNEL_2 = 0x1300A0;
// tlsndIcsControl controls
constexpr int TLSND_ICS_BIND_GROUP = 165;
constexpr int TLSND_ICS_CONTROL = 166;
constexpr int TLSND_ICS_GROUP_VOLUME = 4261;

// A sample file read whole, with a sound over its bytes.
class CSample {
public:
    CSample(const std::string& path, CAudioSystem* system);
    virtual ~CSample();
    CSample(const CSample&) = delete;
    CSample& operator=(const CSample&) = delete;

    CAudio* GetAudio() const { return audio_; }
    bool IsLoaded() const { return loaded_; }
    const std::string& GetPath() const { return path_; }

private:
    std::string path_;
    std::vector<uint8_t> bytes_;
    CAudio* audio_ = nullptr;
    bool loaded_ = false;
};

enum SEKind : int32_t {
    SE_KIND_PLAY = 0,  // 'P'
    SE_KIND_LOOP = 1,  // 'L'
    SE_KIND_STOP = 2,  // 'O'
    SE_KIND_OTHER = 3, // any other character: registered, plays nothing
};

class SEEntry {
public:
    SEEntry(CSample* sample, SEKind kind, const int32_t params[4]);
    void Play(int volumePercent);
    CSample* GetSample() const { return sample_; }
    SEKind GetKind() const { return kind_; }
    int32_t GetParam(int i) const { return params_[i]; }

private:
    CSample* sample_;
    SEKind kind_;
    int32_t params_[4];
};

class CSEPlayer {
public:
    CSEPlayer();
    virtual ~CSEPlayer() = default;
    void Register(SEEntry* entry, int id, int channel);
    void Play(int id);
    void SetChannelVolume(int channel, int volume);
    void StopChannel(int channel);
    void Clear();

    int GetChannelVolume(int channel) const;
    SEEntry* Find(int id) const;
    int GetChannel(int id) const;
    size_t Count() const { return entries_.size(); }

private:
    int32_t channelVolumes_[kSEChannelCount];
    std::map<int, int> channels_;
    std::map<int, SEEntry*> entries_;
};

class CEnvelope {
public:
    struct Point {
        float x;
        float y;
    };
    CEnvelope(float y0, float y1) { Reset(y0, y1); }
    virtual ~CEnvelope() = default;
    void Reset(float y0, float y1);
    void AddPoint(float y, float x);
    float Evaluate(float x) const;
    const std::vector<Point>& Points() const { return points_; }

private:
    std::vector<Point> points_;
};

class CICSSample {
public:
    CICSSample();
    virtual ~CICSSample() = default;
    void SetSample(CSample* sample, float baseVolume);
    void SetControl(int value);
    void SetVolume(float scale);

    CEnvelope& VolumeCurve() { return volume_; }
    CEnvelope& PitchCurve() { return pitch_; }
    CSample* GetSample() const { return sample_; }
    float GetGroupVolume() const { return groupVolume_; }
    float GetLastControl() const { return lastX_; }
    void Forget();

private:
    CEnvelope volume_{0.0f, 0.0f};
    CEnvelope pitch_{0.5f, 0.5f};
    CEnvelope unused_[4] = {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
    CSample* sample_ = nullptr;
    bool hasSample_ = false;
    float groupVolume_ = 1.0f;
    float lastX_ = 0.0f;
    float baseVolume_ = 1.0f;
    // The engine sound is set every frame, mostly to a point of the pitch curve it was set
    // to before: the factor is worked out again only when that point moves.
    float pitchPoint_ = std::numeric_limits<float>::quiet_NaN();
    float pitchFactor_ = 1.0f;
};

class CICS {
public:
    virtual ~CICS() = default;
    void AddSample(CICSSample* loop) { samples_.push_back(loop); }
    void Control(int control, int value);
    const std::list<CICSSample*>& Samples() const { return samples_; }
    void Clear() { samples_.clear(); }

private:
    std::list<CICSSample*> samples_;
};

class CICSController {
public:
    CICSController();
    virtual ~CICSController() = default;
    void AddGroup(CICS* group, int id) { groups_[id] = group; }
    void Control(int slot, int control, int value);
    int GetSlot(int slot) const;
    CICS* FindGroup(int id) const;
    void Clear();

private:
    int32_t slots_[kIcsSlotCount];
    std::map<int, CICS*> groups_;
};

// Process-wide objects.
extern CSEPlayer g_sePlayer;
extern CICSSample g_icsLoops[kIcsLoopCount];
extern CICS g_icsGroups[kIcsGroupCount];
extern CICSController g_icsController;

// The fixed vehicle loops: sample, group and curves (x and y in 0..1).
struct IcsLoopSpec {
    const char* sample;
    int group;
    float pitch0;
    float pitch1;
    int volumePoints;
    CEnvelope::Point volume[6];
};
extern const IcsLoopSpec kIcsLoops[kIcsLoopCount];
extern const int kIcsGroupOrder[kIcsGroupCount];

// Builds the effect table and the loops. 0 on success, -1 when the table cannot be opened
// (then nothing is registered).
int InitSE(CAudioSystem* system);
void TermSE();
// The samples InitSE made, by index of first appearance in the table.
const std::vector<CSample*>& GetSESamples();

int tlsndPlaySE(int id);
// Effects requested since the program started (a player hears each; tests count them).
uint32_t tlsndSERequestCount();
int tlsndSystemControl(int channel, int command, int value);
int tlsndIcsControl(int slot, int control, int value);
// The three words are accepted and ignored.
int tlsndStreamInit(int, int, int);

#pragma once
// Course tables and area streaming: the road-path tables of the three courses, the table of
// 1,152 blocks in which the areas near the camera are held ready (each a run of blocks,
// loaded from the course archive, least recently used room reused first), and the
// land-picture stream into texture slot 122.
#include <cstdint>

#include "game/core/StageTables.h"

struct AdxfFileHandle;

constexpr int kStreamBlockCount = 1152;

enum StreamBlockState : uint8_t {
    STREAM_IDLE = 0,
    STREAM_WANTED = 1,
    STREAM_LOADING = 2,
    STREAM_READING = 3,
    STREAM_RESIDENT = 4,
};

struct StreamBlock {
    uint8_t state = STREAM_IDLE;
    int32_t key = -1; // archive entry of the area owning the run
    int32_t run = 0;  // further blocks of the run
    int32_t wait = 1000;
    int32_t uses = 0;
    const void* data = nullptr; // the area's model, in host memory
};

// The blocks and the sentinel after them (always resident).
extern StreamBlock stream_blocks[kStreamBlockCount + 1];
extern int32_t stream_enabled;
extern int32_t stream_loading; // 0 none, 1 an area load in progress, 2 the last load just completed
extern int32_t stream_loading_block;
extern AdxfFileHandle* stream_handle;
extern int32_t stream_error_count;

extern int32_t land_entry;
extern int32_t land_requested;
extern int32_t land_read_pending;
extern AdxfFileHandle* land_handle;
extern int32_t land_retry_count;

// A course's road paths: the point list (12-byte x, y, z), the attribute list (its first
// word the point count) and the path's constant data.
struct CourseTableRow {
    const void* points = nullptr;
    const void* attributes = nullptr;
    const CourseLink* link = nullptr;
};
struct CourseTable {
    const CourseTableRow* rows = nullptr;
    int32_t count = 0;
};
extern CourseTable CourseTable_ARCADE;
extern CourseTable CourseTable_HX;
extern CourseTable CourseTable_BOX;
extern CourseTable current_course_table;

void change_course_table(int courseKind);
// Tables read again: the next change_course_table translates anew.
void invalidate_course_tables();
const void* get_course_path_points(int path);
int get_course_path_count(int path);
const CourseLink* get_course_path_link(int path);

// The area lists of the current course (set by select_course_archive). The areas are
// indexed by place when a list is set: a caller that moves them sets the list again.
void set_stream_area_list(int list, const AreaRecord* areas, const int32_t* entries, int32_t count);
int32_t get_stream_area_count(int list);

// The areas of a list taken in runs of consecutive indices (0-7, 8-15 ...), each run with a
// sphere round its areas' centres, taken when the list is set: a view test that turns the
// whole run away is made once for the run instead of once for each of its areas.
constexpr int kAreaRunLength = 8;
struct AreaRun {
    double centre[3] = {};
    double reach = 0.0;   // from the centre to the furthest centre of the run's areas
    double radius = 0.0;  // the largest radius of the run's areas
    bool bounded = false; // every centre and radius of the run finite
};
struct AreaRuns {
    const AreaRecord* areas = nullptr; // the records the runs were taken from
    int32_t count = 0;                 // areas
    const AreaRun* runs = nullptr;     // run r holds areas r x kAreaRunLength onwards
};
AreaRuns get_stream_area_runs(int list);

void draw_stream_area(int area, int list, float distance);
void request_stream_area(int area, int list, float distance);
int find_area_blocks(int need, int list);
void update_area_streaming();
void load_all_stream_areas();
void request_areas_in_view(float x, float y, float z, float margin);
void request_start_areas();
void reset_area_streaming();
void stop_area_streaming();
void init_land_streaming(int courseKind);
int request_land_texture(int entry);
void update_land_streaming();

// The model each course-archive entry was prepared from (the course loader records them),
// so that a run read after the archive's bytes were released keeps that pointer and draws
// from the model cache.
void set_stream_prepared_model(int entry, const void* data);
void clear_stream_prepared_models();
// Set once the course archive's bytes are gone: an area whose model is not in the model
// cache is then not drawn (its bytes cannot be read again).
void set_stream_partition_released(int released);
// Entries given up after repeated read errors (they are not asked for again until the
// next reset).
bool stream_entry_failed(int entry);

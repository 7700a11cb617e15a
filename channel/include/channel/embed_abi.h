/* The embedding interface between the program (tavio) and the application
 * library (data/app.so). Plain C only: no C++ type and no exception crosses
 * this boundary. The library exports one symbol, TAVIO_EMBED_SYMBOL, that
 * returns a constant table; the program checks abi_version and struct_size
 * before it calls anything in it.
 *
 * Threading: every function is called on the GUI thread. */
#ifndef TAVIO_EMBED_ABI_H
#define TAVIO_EMBED_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TAVIO_EMBED_ABI_VERSION 1u
#define TAVIO_EMBED_SYMBOL "tavio_embed_v1"

typedef struct tavio_controller tavio_controller;
typedef struct tavio_engine tavio_engine;
typedef struct tavio_view tavio_view;
typedef struct tavio_registrar tavio_registrar;
typedef struct tavio_messenger tavio_messenger;
typedef struct tavio_reply tavio_reply;

typedef struct tavio_project {
    const char* assets_dir;  /* absolute: <program dir>/data/app_assets */
    const char* icu_data;    /* absolute: <program dir>/data/icudtl.dat (may not exist) */
    const char* app_library; /* absolute: <program dir>/data/app.so */
    const char* const* argv; /* UTF-8, the program path left out */
    int argc;
} tavio_project;

/* Kinds of top-level window events the program hands to the engine. */
enum tavio_window_event {
    TAVIO_EVENT_CLOSE = 1,       /* handled = the application vetoes the close */
    TAVIO_EVENT_ACTIVATE = 2,
    TAVIO_EVENT_DEACTIVATE = 3,
    TAVIO_EVENT_MINIMIZE = 4,
    TAVIO_EVENT_RESTORE = 5,
    TAVIO_EVENT_SHOW = 6,
    TAVIO_EVENT_HIDE = 7,
    TAVIO_EVENT_MOVE = 8,
    TAVIO_EVENT_RESIZE = 9,
    TAVIO_EVENT_SCREEN_CHANGE = 10,
    TAVIO_EVENT_FONT_CHANGE = 11,
    TAVIO_EVENT_THEME_CHANGE = 12
};

typedef void (*tavio_frame_fn)(void* user);
/* A reply: data/len of the encoded reply envelope; len 0 means "not implemented". */
typedef void (*tavio_reply_fn)(const uint8_t* data, size_t len, void* user);
/* A message for a channel's handler. The handler must answer exactly once
 * through messenger_respond(reply, ...), now or later. */
typedef void (*tavio_handler_fn)(const uint8_t* data, size_t len, tavio_reply* reply, void* user);

typedef struct tavio_embed_v1_table {
    uint32_t abi_version;
    uint32_t struct_size;

    /* Loads and starts the application for a project. NULL on failure. */
    tavio_controller* (*controller_create)(const tavio_project* project, int width, int height);
    void (*controller_destroy)(tavio_controller* controller);
    tavio_engine* (*controller_engine)(tavio_controller* controller);
    tavio_view* (*controller_view)(tavio_controller* controller);
    /* Returns non-zero when the engine handled the event; *result gets its answer. */
    int (*controller_window_event)(tavio_controller* controller, int kind, int64_t* result);

    /* The view's widget (a QWidget*), to be embedded by the program. */
    void* (*view_widget)(tavio_view* view);
    void (*view_force_redraw)(tavio_view* view);

    /* One-shot: runs once in a later event-loop turn after the application has
     * installed its root view, also while the window is hidden. */
    void (*engine_set_next_frame_callback)(tavio_engine* engine, tavio_frame_fn fn, void* user);
    void (*engine_reload_system_fonts)(tavio_engine* engine);
    /* The registrar for a native service name, or NULL when the name is unknown. */
    tavio_registrar* (*engine_registrar)(tavio_engine* engine, const char* service);
    tavio_messenger* (*engine_messenger)(tavio_engine* engine);

    /* Binds the service to the program's main window (a QWidget*). Zero on failure. */
    int (*registrar_register)(tavio_registrar* registrar, void* main_window);

    /* Queues a message; reply_fn (nullable) runs once in a later turn. Zero on failure. */
    int (*messenger_send)(tavio_messenger* messenger, const char* channel, const uint8_t* data, size_t len,
                          tavio_reply_fn reply_fn, void* user);
    /* Installs (or with fn NULL removes) the handler of a channel. */
    void (*messenger_set_handler)(tavio_messenger* messenger, const char* channel, tavio_handler_fn fn,
                                  void* user);
    /* Answers a message once and frees the reply handle; len 0 = not implemented. */
    void (*messenger_respond)(tavio_reply* reply, const uint8_t* data, size_t len);
} tavio_embed_v1_table;

typedef const tavio_embed_v1_table* (*tavio_embed_v1_fn)(void);

#ifdef __cplusplus
}
#endif

#endif

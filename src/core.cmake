# Wipes every block freed through operator delete; linked into the executables that receive
# passwords (an object library, so that the replacement is part of the executable itself).
add_library(sealdrop_wipe_on_free OBJECT lib/wipe_on_free.cpp)
target_link_libraries(sealdrop_wipe_on_free PUBLIC sealdrop_platform)

# File jobs, the seven commands, the router and its worker pool. No GUI here:
# the app's shell and the headless runner both sit on top of it.
add_library(sealdrop_core STATIC
  services/records.cpp
  services/paths.cpp
  services/io_error.cpp
  services/progress.cpp
  services/byte_progress.cpp
  services/file_io.cpp
  services/input_checks.cpp
  services/folder_flushes.cpp
  services/batch_outputs.cpp
  services/step_error.cpp
  services/byte_stream.cpp
  services/chunk_ring.cpp
  services/stream_pump.cpp
  services/strong_files.cpp
  services/file_pipeline.cpp
  services/batch_reporter.cpp
  services/batch_schedule.cpp
  services/folder_scan.cpp
  services/batch_engine.cpp
  services/single_file.cpp
  commands/args.cpp
  commands/batch_events.cpp
  commands/batch_registry.cpp
  commands/conflict_questions.cpp
  commands/conflict_cmd.cpp
  commands/bytes_cmd.cpp
  commands/cancel_cmd.cpp
  commands/encrypt_cmd.cpp
  commands/decrypt_cmd.cpp
  commands/folder_summary_cmd.cpp
  lib/command_router.cpp
  lib/task_pool.cpp
)
target_include_directories(sealdrop_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(sealdrop_core
  PUBLIC sealdrop_platform sealdrop_cipher sealdrop_strong sealdrop_bridge nlohmann_json::nlohmann_json
         Threads::Threads)

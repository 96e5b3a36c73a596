# The sample's server answers, made at build time by tools/sample_answers.py from samples/server.
#
#   kiv_sample_answers(<target> <output-dir>)
#
# Adds the target <target> that writes <output-dir>/profile.pb and <output-dir>/target.pb: each
# readable source samples/server/<name>.txtpb encoded through the project's .proto files, with the
# configs of samples/server/configs/*.plist as its "configs" entries.
include_guard(GLOBAL)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(kiv_sample_answers target output_dir)
    set(samples_dir ${CMAKE_SOURCE_DIR}/samples/server)
    file(GLOB sample_sources CONFIGURE_DEPENDS ${samples_dir}/*.txtpb ${samples_dir}/configs/*.plist)
    file(GLOB sample_protos CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sources/gameapi/protocol/proto/*.proto)
    add_custom_command(
        OUTPUT ${output_dir}/profile.pb ${output_dir}/target.pb
        COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/sample_answers.py
            --protoc $<TARGET_FILE:protobuf::protoc>
            --proto-dir ${CMAKE_SOURCE_DIR}/sources/gameapi/protocol/proto
            --proto-dir ${CMAKE_SOURCE_DIR}/native/network/protocol
            --samples ${samples_dir} --out ${output_dir}
        DEPENDS ${CMAKE_SOURCE_DIR}/tools/sample_answers.py ${sample_sources} ${sample_protos}
        COMMENT "Making the sample's server answers"
        VERBATIM)
    add_custom_target(${target} DEPENDS ${output_dir}/profile.pb ${output_dir}/target.pb)
endfunction()

# Adds hand-written members to generated message classes. HEADER is a generated .pb.h; MEMBERS a
# list of "<full message name>=<file to include>". For each message found in the header, the file
# is included at the class-scope insertion point that protoc leaves in the public section.
file(READ ${HEADER} text)
foreach(entry ${MEMBERS})
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 message)
    list(GET pair 1 include_file)
    set(point "// @@protoc_insertion_point(class_scope:${message})")
    string(FIND "${text}" "${point}" found)
    if(NOT found EQUAL -1)
        string(REPLACE "${point}" "#include \"${include_file}\"\n  ${point}" text "${text}")
    endif()
endforeach()
file(WRITE ${HEADER} "${text}")

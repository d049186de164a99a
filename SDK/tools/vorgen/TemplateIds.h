#ifndef VORGEN_TEMPLATEIDS_H
#define VORGEN_TEMPLATEIDS_H

namespace vorgen {

// Catalogue ids of the templates in templates/ (the build stores them base64-encoded).
enum TemplateId {
    TEMPLATE_SYNC_CLIENT = 97003,
    TEMPLATE_SERVICE = 97004,
    TEMPLATE_ASYNC_CLIENT = 97005,
    TEMPLATE_ASYNC_CALLBACK = 97006,
    TEMPLATE_NATIVE_OBJECT_METHODS = 97007,
    TEMPLATE_RUN_BAT = 97008,
    TEMPLATE_RUN_SH = 97009,
    TEMPLATE_RUN_REDIRECTED_BAT = 97012,
    TEMPLATE_RUN_REDIRECTED_SH = 97013,
    // The credential-file class both client templates hold (@@VORGEN_CREDENTIAL_FILE_CLASS@@).
    TEMPLATE_CREDENTIAL_FILE = 97014
};

}  // namespace vorgen

#endif

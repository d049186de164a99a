/* A plain C caller of the deployment library, built against its public
 * header only. Each argument is one step, its words separated by blanks;
 * "-" stands for a null text. Every step prints one line:
 *
 *   init                              init <result>
 *   fini                              fini
 *   open <token> <consumer> [<secs>]  open <id> <token> <user> | open 0 error <code> <message>
 *   close <id>                        close <id>
 *   add <id> <package> <path> [<t>]   add <id> ok | add <id> error <code> <message>
 *   stubs <id>                        stubs <code> <code> <code> <code>
 *   freenull                          freenull
 */
#include "kelodeploy.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAX_WORDS 8

static const char* orNull(const char* word) { return word && strcmp(word, "-") == 0 ? NULL : word; }

static int split(char* step, char** words) {
    int count = 0;
    for (char* word = strtok(step, " "); word && count < MAX_WORDS; word = strtok(NULL, " ")) words[count++] = word;
    for (int i = count; i < MAX_WORDS; ++i) words[i] = NULL;
    return count;
}

static void printError(const char* step, int id, DeployErrorInfo* error) {
    if (!error) {
        printf("%s %d ok\n", step, id);
        return;
    }
    printf("%s %d error 0x%08x %s\n", step, id, (unsigned)error->code, error->message);
    deploy_freeErrorInfo(error);
}

static int codeOf(DeployErrorInfo* error) {
    int code = error ? error->code : 0;
    deploy_freeErrorInfo(error);
    return code;
}

static void run(char* step) {
    char* w[MAX_WORDS];
    if (split(step, w) == 0) return;
    if (strcmp(w[0], "init") == 0) {
        printf("init %d\n", deploy_init());
    } else if (strcmp(w[0], "fini") == 0) {
        deploy_fini();
        printf("fini\n");
    } else if (strcmp(w[0], "open") == 0) {
        char* token = NULL;
        char* user = NULL;
        DeployErrorInfo* error = NULL;
        int id = deploy_open(orNull(w[1]), orNull(w[2]), w[3] ? atoi(w[3]) : 0, &token, &user, &error);
        if (id != 0)
            printf("open %d %s %s\n", id, token ? token : "(null)", user ? user : "(null)");
        else
            printError("open", 0, error);
        deploy_freeChar(token);
        deploy_freeChar(user);
    } else if (strcmp(w[0], "close") == 0) {
        deploy_close(atoi(w[1]));
        printf("close %s\n", w[1]);
    } else if (strcmp(w[0], "add") == 0) {
        int id = atoi(w[1]);
        printError("add", id, deploy_addPackage(id, orNull(w[2]), orNull(w[3]), w[4] ? atoi(w[4]) : 0));
    } else if (strcmp(w[0], "stubs") == 0) {
        int id = atoi(w[1]);
        DeployPackageInfo** list = NULL;
        const char* consumers[] = {"/A", NULL};
        int listed = codeOf(deploy_getPackageList(id, consumers, 0, &list));
        deploy_freePackageInfo(list);
        printf("stubs 0x%08x 0x%08x 0x%08x 0x%08x\n", (unsigned)listed,
               (unsigned)codeOf(deploy_removePackage(id, "p", 0)),
               (unsigned)codeOf(deploy_linkPackageApplication(id, "a", "p", 1, 0)),
               (unsigned)codeOf(deploy_verifyPackage(id, "p.zip")));
    } else if (strcmp(w[0], "freenull") == 0) {
        deploy_freeChar(NULL);
        deploy_freeErrorInfo(NULL);
        deploy_freePackageInfo(NULL);
        printf("freenull\n");
    } else {
        printf("unknown %s\n", w[0]);
    }
    fflush(stdout);
}

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) run(argv[i]);
    return 0;
}

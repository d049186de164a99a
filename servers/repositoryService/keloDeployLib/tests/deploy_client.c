/* A plain C caller of the deployment library, built against its public
 * header only. Each argument is one step, its words separated by blanks;
 * "-" stands for a null text. Every step prints one line:
 *
 *   init                              init <result>
 *   fini                              fini
 *   open <token> <consumer> [<secs>]  open <id> <token> <user> | open 0 error <code> <message>
 *   close <id>                        close <id>
 *   add <id> <package> <path> [<t>]   add <id> ok | add <id> error <code> <message>
 *   codes <id>                        codes <list> <remove> <link> <verify> (codes of fixed calls)
 *   list <id> <c1,c2,..|-> [<t>]      list <id> ok[ <consumer>|<package>|<module>|<size>|<app>+<app>]...
 *                                     (an empty entry of the comma list ends the array there)
 *   remove <id> <package>             remove <id> ok | remove <id> error <code> <message>
 *   link <id> <app> <package> <0|1>   link <id> ok | ...
 *   verify <id> <path>                verify <id> ok | ...
 *   freenull                          freenull
 */
#include "kelodeploy.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAX_WORDS 8
#define MAX_CONSUMERS 8

static char* orNull(char* word) { return word && strcmp(word, "-") == 0 ? NULL : word; }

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
    } else if (strcmp(w[0], "codes") == 0) {
        int id = atoi(w[1]);
        DeployPackageInfo** list = NULL;
        const char* consumers[] = {"/A", NULL};
        int listed = codeOf(deploy_getPackageList(id, consumers, 0, &list));
        deploy_freePackageInfo(list);
        printf("codes 0x%08x 0x%08x 0x%08x 0x%08x\n", (unsigned)listed,
               (unsigned)codeOf(deploy_removePackage(id, "p", 0)),
               (unsigned)codeOf(deploy_linkPackageApplication(id, "a", "p", 1, 0)),
               (unsigned)codeOf(deploy_verifyPackage(id, "p.zip")));
    } else if (strcmp(w[0], "list") == 0) {
        int id = atoi(w[1]);
        const char* consumers[MAX_CONSUMERS + 1];
        char* ids = orNull(w[2]) ? w[2] : NULL;
        int n = 0;
        /* Split by hand: strtok would skip the empty entries. */
        for (char* at = ids; at && n < MAX_CONSUMERS;) {
            char* comma = strchr(at, ',');
            if (comma) *comma = '\0';
            consumers[n++] = at;
            at = comma ? comma + 1 : NULL;
        }
        consumers[n] = NULL;
        DeployPackageInfo** list = NULL;
        DeployErrorInfo* error = deploy_getPackageList(id, ids ? consumers : NULL, w[3] ? atoi(w[3]) : 0, &list);
        if (error) {
            printError("list", id, error);
            if (list) printf("list %d error left a list\n", id);
        } else if (!list) {
            printf("list %d null\n", id);
        } else {
            printf("list %d ok", id);
            for (DeployPackageInfo** entry = list; *entry; ++entry) {
                printf(" %s|%s|%s|%u|", (*entry)->consumerId, (*entry)->packageName, (*entry)->moduleName,
                       (*entry)->moduleSize);
                for (char** app = (*entry)->applications; app && *app; ++app)
                    printf("%s%s", app == (*entry)->applications ? "" : "+", *app);
            }
            printf("\n");
        }
        deploy_freePackageInfo(list);
    } else if (strcmp(w[0], "remove") == 0) {
        int id = atoi(w[1]);
        printError("remove", id, deploy_removePackage(id, orNull(w[2]), 0));
    } else if (strcmp(w[0], "link") == 0) {
        int id = atoi(w[1]);
        printError("link", id, deploy_linkPackageApplication(id, orNull(w[2]), orNull(w[3]), atoi(w[4]), 0));
    } else if (strcmp(w[0], "verify") == 0) {
        int id = atoi(w[1]);
        printError("verify", id, deploy_verifyPackage(id, orNull(w[2])));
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

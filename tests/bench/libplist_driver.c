/* Times libplist on one file for scripts/compare.py: reading XML, reading binary, or writing XML.
 * usage: libplist_driver read-xml|read-binary|write-xml FILE RUNS [OUT]
 * Prints one JSON line: the wall and processor milliseconds of each run, the first run first. */
#include <plist/plist.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now_ms(clockid_t clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static char* read_file(const char* path, long* size)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return NULL;
    fseek(file, 0, SEEK_END);
    *size = ftell(file);
    fseek(file, 0, SEEK_SET);
    char* content = malloc((size_t)*size + 1);
    if (content && fread(content, 1, (size_t)*size, file) != (size_t)*size) {
        free(content);
        content = NULL;
    }
    fclose(file);
    return content;
}

static plist_t parse(const char* op, const char* content, long size)
{
    plist_t root = NULL;
    if (strcmp(op, "read-binary") == 0)
        plist_from_bin(content, (uint32_t)size, &root);
    else
        plist_from_xml(content, (uint32_t)size, &root);
    return root;
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s read-xml|read-binary|write-xml FILE RUNS [OUT]\n", argv[0]);
        return 2;
    }
    const char* op = argv[1];
    const int runs = atoi(argv[3]);
    long size = 0;
    char* content = read_file(argv[2], &size);
    if (!content)
        return 1;
    /* writing starts from a document read beforehand, untimed */
    plist_t document = strcmp(op, "write-xml") == 0 ? parse(op, content, size) : NULL;
    printf("{\"wall_ms\": [");
    double cpu[1000];
    uint32_t out_size = 0;
    char* xml = NULL;
    for (int i = 0; i < runs && i < 1000; ++i) {
        plist_t root = NULL;
        if (xml)
            plist_to_xml_free(xml);
        xml = NULL;
        const double wall_start = now_ms(CLOCK_MONOTONIC);
        const double cpu_start = now_ms(CLOCK_PROCESS_CPUTIME_ID);
        if (document)
            plist_to_xml(document, &xml, &out_size);
        else
            root = parse(op, content, size);
        cpu[i] = now_ms(CLOCK_PROCESS_CPUTIME_ID) - cpu_start;
        printf("%s%.3f", i ? ", " : "", now_ms(CLOCK_MONOTONIC) - wall_start);
        /* the document is freed outside the timed part, as the other drivers do */
        if (!document && !root)
            return 1;
        if (root)
            plist_free(root);
    }
    printf("], \"cpu_ms\": [");
    for (int i = 0; i < runs && i < 1000; ++i)
        printf("%s%.3f", i ? ", " : "", cpu[i]);
    printf("]}\n");
    if (xml && argc > 4) {
        FILE* out = fopen(argv[4], "wb");
        if (out) {
            fwrite(xml, 1, out_size, out);
            fclose(out);
        }
    }
    if (xml)
        plist_to_xml_free(xml);
    if (document)
        plist_free(document);
    free(content);
    return 0;
}

/* config_reader DIRECTORY: a C client that reads the field dictionary and the
 * partial-update list, reads the list again and prints what it holds. Exit 0
 * with everything printed, or the status of the first call that failed with
 * its message on standard error. */
#include <stdio.h>
#include <string.h>

#include <vellineutils/vellineutils_c.h>

static int print_field(void* user_data, const vu_field* field) {
  (void)user_data;
  printf("field %.*s %d\n", (int)field->name_length, field->name, (int)field->fid);
  return 0;
}

static int print_name(void* user_data, const char* name, size_t length, uint32_t parse_number) {
  (void)user_data, (void)parse_number;
  printf("partial %.*s\n", (int)length, name);
  return 0;
}

static void drop_line(void* user_data, int level, const char* line, size_t length) {
  (void)user_data, (void)level, (void)line, (void)length;
}

int main(int argc, char** argv) {
  const vu_dictionary* dictionary = NULL;
  vu_partial_list* list = NULL;
  int read = 0;
  vu_error error;
  vu_status status;
  if (argc != 2) return 64;
  status = vu_set_log_sink(drop_line, NULL, &error);
  if (status == VU_OK) status = vu_setup(argv[1], strlen(argv[1]), &error);
  if (status == VU_OK) status = vu_dictionary_instance(&dictionary, &error);
  if (status == VU_OK) status = vu_dictionary_for_each(dictionary, print_field, NULL, &error);
  if (status == VU_OK) status = vu_partial_list_instance(&list, &error);
  if (status == VU_OK) status = vu_partial_list_for_each(list, print_name, NULL, &error);
  if (status == VU_OK) status = vu_partial_list_parse_file(list, &read, &error);
  if (status == VU_OK) printf("read again: %d\n", read);
  if (status == VU_OK) status = vu_partial_list_for_each(list, print_name, NULL, &error);
  if (status != VU_OK) {
    fprintf(stderr, "config_reader: status %d: %s\n", (int)status, error.message);
    return status;
  }
  return fflush(stdout) == 0 ? 0 : 70;
}

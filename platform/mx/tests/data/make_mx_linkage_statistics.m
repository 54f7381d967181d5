% Reference values of the run time's single-linkage tree and its cut, from GNU Octave 7's statistics package
% (linkage, cluster; the package is needed only to regenerate this file: run by hand from this folder with
%   octave --no-gui --quiet make_mx_linkage_statistics.m
% ). Points on a line in clusters of five, three, two and one, all distances distinct; the cuts into at most one
% to four clusters have clusters of distinct sizes, so they compare after numbering the clusters by size. One line per array: name, number of dimensions, sizes, values.
1;
pkg load statistics

function put(fid, name, A)
  d = size(A);
  fprintf(fid, '%s %d', name, numel(d));
  fprintf(fid, ' %d', d);
  fprintf(fid, ' %.17g', A(:));
  fprintf(fid, '\n');
end

p = [0 0.31 0.73 1.26 1.9 10 10.47 11.15 20 20.59 31];
y = pdist(p');
fid = fopen('mx_linkage_statistics.txt', 'w');
put(fid, 'distances', y);
Z = linkage(y, 'single');
put(fid, 'tree', Z);
for n = 1:4
  put(fid, sprintf('maxclust%d', n), cluster(Z, 'maxclust', n));
end
fclose(fid);

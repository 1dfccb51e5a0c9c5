import { Carousel, Tooltip, Typography } from 'antd';
import banner1 from '../assets/banner-1.png';
import banner2 from '../assets/banner-2.png';
import { openUrl } from '../host';
import { MODES, ModeIcon, type Mode } from '../modes';
import { PRODUCT_WEBSITE } from '../settings';

const BANNERS = [
  { src: banner1, alt: 'image1' },
  { src: banner2, alt: 'image2' },
];

function openWebsite() {
  openUrl(PRODUCT_WEBSITE).catch(() => {});
}

/** The mode title on the left, the banner carousel that links to the website on the right. */
export function Header({ mode }: { mode: Mode }) {
  return (
    <div className="header">
      <Typography.Text className="title">
        <ModeIcon mode={mode} />
        {MODES[mode].title}
      </Typography.Text>
      <Tooltip title="Norvane">
        <div
          role="link"
          aria-label="Norvane"
          tabIndex={0}
          style={{ cursor: 'pointer' }}
          onClick={openWebsite}
          onKeyDown={(event) => {
            if (event.key === 'Enter') openWebsite();
          }}
        >
          {/* The link's name says where it goes; the pictures are not read out. */}
          <div aria-hidden>
            <Carousel
              className="carousel"
              autoplay
              autoplaySpeed={3000}
              dots={false}
              arrows={false}
              draggable={false}
            >
              {BANNERS.map(({ src, alt }) => (
                <div key={alt} className="carousel-item">
                  <img src={src} alt={alt} />
                </div>
              ))}
            </Carousel>
          </div>
        </div>
      </Tooltip>
    </div>
  );
}

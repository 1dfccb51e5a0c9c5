import { Carousel, Tooltip, Typography } from 'antd';
import banner1 from '../assets/banner-1.png';
import banner2 from '../assets/banner-2.png';
import { openUrl } from '../host';
import { t, type TextKey } from '../i18n';
import { MODES, ModeIcon, type Mode } from '../modes';
import { PRODUCT_WEBSITE } from '../settings';

const BANNERS: Array<{ src: string; alt: TextKey }> = [
  { src: banner1, alt: 'header.banner1' },
  { src: banner2, alt: 'header.banner2' },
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
        {t(MODES[mode].title)}
      </Typography.Text>
      <Tooltip title={t('header.website')}>
        <div
          role="link"
          aria-label={t('header.website')}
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
                  <img src={src} alt={t(alt)} />
                </div>
              ))}
            </Carousel>
          </div>
        </div>
      </Tooltip>
    </div>
  );
}
